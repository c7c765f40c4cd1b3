# Builds the native programs that the browser tests compare the page with:
# in NATIVE_DIR, configured by the default preset when it has no build yet.
#   cmake -DSOURCE_DIR=... -DNATIVE_DIR=... -P native_programs.cmake
if(NOT EXISTS ${NATIVE_DIR}/CMakeCache.txt)
  execute_process(COMMAND ${CMAKE_COMMAND} --preset default
                  WORKING_DIRECTORY ${SOURCE_DIR} COMMAND_ERROR_IS_FATAL ANY)
endif()
execute_process(
  COMMAND ${CMAKE_COMMAND} --build ${NATIVE_DIR} --target huecast greycast wrapcast probecast makeframe
  COMMAND_ERROR_IS_FATAL ANY)
