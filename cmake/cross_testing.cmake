# Testing a cross build: GoogleTest compiled for the target from the source
# Debian ships, and the programs and tests run under wine with a prefix of
# the build tree's own.

set(FRAMECAST_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest's source (Debian: googletest)")
if(NOT EXISTS ${FRAMECAST_GTEST_SOURCE}/CMakeLists.txt)
  message(FATAL_ERROR "no GoogleTest source in ${FRAMECAST_GTEST_SOURCE} (Debian: googletest)")
endif()
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
add_subdirectory(${FRAMECAST_GTEST_SOURCE} ${PROJECT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)

if(WIN32)
  # A program's first start under wine on a busy machine may take seconds.
  set(FRAMECAST_DISCOVERY_TIMEOUT 120)
  find_program(FRAMECAST_WINE wine REQUIRED)
  find_program(FRAMECAST_WINEBOOT wineboot REQUIRED)
  find_program(FRAMECAST_WINESERVER wineserver REQUIRED)
  find_program(FRAMECAST_FLOCK flock REQUIRED)
  set(FRAMECAST_WINEPREFIX ${PROJECT_BINARY_DIR}/wine)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/wine-run.sh.in ${PROJECT_BINARY_DIR}/wine-run
                 FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
                                  GROUP_EXECUTE WORLD_READ WORLD_EXECUTE
                 @ONLY)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${PROJECT_BINARY_DIR}/wine-run)
  # The prefix is made now, once: the test programs' discovery at build
  # time would otherwise wait for it, in parallel and against its timeout.
  execute_process(COMMAND ${PROJECT_BINARY_DIR}/wine-run --prepare RESULT_VARIABLE prepared)
  if(NOT prepared EQUAL 0)
    message(FATAL_ERROR "cannot make the wine prefix ${FRAMECAST_WINEPREFIX}")
  endif()
  # One wineserver for the whole test run: without it every program start
  # waits for a server of its own (about 2 s instead of 20 ms).
  file(WRITE ${PROJECT_BINARY_DIR}/CTestCustom.cmake
       "set(CTEST_CUSTOM_PRE_TEST \"${PROJECT_BINARY_DIR}/wine-run --start-server\")\n"
       "set(CTEST_CUSTOM_POST_TEST \"${PROJECT_BINARY_DIR}/wine-run --stop-server\")\n")
endif()
