# The process tests of the Windows build, run through wine: the model tests
# (above) and the comparison with the Linux build's outputs, which comes
# from FRAMECAST_LINUX_BUILD (the default preset's build directory).
set(FRAMECAST_LINUX_BUILD ${PROJECT_SOURCE_DIR}/build/default
    CACHE PATH "The Linux build the Windows programs' outputs are compared with")

add_test(NAME windows_compare_test
  COMMAND ${CMAKE_COMMAND} -E env ${FRAMECAST_PROGRAM_ENV}
          "LINUX_HUECAST=${FRAMECAST_LINUX_BUILD}/huecast/huecast"
          "LINUX_GREYCAST=${FRAMECAST_LINUX_BUILD}/greycast/greycast"
          "LINUX_WRAPCAST=${FRAMECAST_LINUX_BUILD}/wrapcast/wrapcast"
          ${FRAMECAST_PYTHON} ${CMAKE_CURRENT_SOURCE_DIR}/windows_compare_test.py)
set_tests_properties(windows_compare_test PROPERTIES LABELS process)

# Sample pictures from the system's codecs, decoded by independent readers.
add_executable(picture_samples picture_samples.cpp)
target_link_libraries(picture_samples PRIVATE framecast_formats)
add_test(NAME wic_files_test
  COMMAND ${CMAKE_COMMAND} -E env ${FRAMECAST_PROGRAM_ENV}
          ${FRAMECAST_PYTHON} ${CMAKE_CURRENT_SOURCE_DIR}/wic_files_test.py
          $<TARGET_FILE:picture_samples>)
set_tests_properties(wic_files_test PROPERTIES LABELS process)

# probecast.exe's advice in cmd.exe's syntax, run with wine's cmd /c.
add_test(NAME windows_advice_test
  COMMAND ${CMAKE_COMMAND} -E env ${FRAMECAST_PROGRAM_ENV}
          ${FRAMECAST_PYTHON} ${CMAKE_CURRENT_SOURCE_DIR}/windows_advice_test.py)
set_tests_properties(windows_advice_test PROPERTIES LABELS process)
