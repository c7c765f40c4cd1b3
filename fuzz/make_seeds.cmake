# Makes the seed corpora: cmake -DMAKEFRAME=<makeframe> -DLIST_DIR=<dir>
# -DOUTPUT_DIR=<dir> -P make_seeds.cmake
#
# Each LIST_DIR/<target>.txt gives one seed a line, "FRAME HEADER": the seed
# is the HEADER line, a line feed and the frame bytes. FRAME is one of the
# frames below, "none" for no bytes, or "byte:N" for the single byte N (a
# pattern that the header's length repeats). Lines starting with # are
# comments. The seeds go to OUTPUT_DIR/<target>/.

set(frame_dir ${OUTPUT_DIR}/frames)
file(REMOVE_RECURSE ${OUTPUT_DIR})
file(MAKE_DIRECTORY ${frame_dir})

# Chart frames: both kinds, with MacBinary prefix, padded, truncated in the
# header, in the frame data and by one byte.
foreach(frame_line
    "img --chart"
    "nvr --chart --nvr"
    "img-mac --chart --macbinary"
    "nvr-mac --chart --nvr --macbinary"
    "img-pad --chart --pad 700"
    "img-head --chart --truncate 5200"
    "img-cut --chart --truncate 70000"
    "nvr-cut --chart --nvr --truncate 125055")
  separate_arguments(args UNIX_COMMAND "${frame_line}")
  list(POP_FRONT args name)
  execute_process(COMMAND ${MAKEFRAME} ${args} ${frame_dir}/${name}.raw
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "makeframe ${args} failed")
  endif()
endforeach()

file(GLOB lists ${LIST_DIR}/*.txt)
foreach(list ${lists})
  get_filename_component(target ${list} NAME_WE)
  set(dir ${OUTPUT_DIR}/${target})
  file(MAKE_DIRECTORY ${dir})
  file(STRINGS ${list} lines)
  set(n 0)
  foreach(line ${lines})
    if(line MATCHES "^#" OR line STREQUAL "")
      continue()
    endif()
    string(FIND "${line}" " " space)
    string(SUBSTRING "${line}" 0 ${space} frame)
    math(EXPR start "${space} + 1")
    string(SUBSTRING "${line}" ${start} -1 header)
    math(EXPR n "${n} + 1")
    set(seed ${dir}/seed-${n})
    file(WRITE ${seed} "${header}\n")
    if(frame MATCHES "^byte:([0-9]+)$")
      string(ASCII ${CMAKE_MATCH_1} byte)
      file(APPEND ${seed} "${byte}")
    elseif(NOT frame STREQUAL "none")
      execute_process(COMMAND ${CMAKE_COMMAND} -E cat ${seed} ${frame_dir}/${frame}.raw
                      OUTPUT_FILE ${seed}.tmp RESULT_VARIABLE status)
      if(NOT status EQUAL 0)
        message(FATAL_ERROR "${list}: no frame ${frame}")
      endif()
      file(RENAME ${seed}.tmp ${seed})
    endif()
  endforeach()
endforeach()
file(TOUCH ${OUTPUT_DIR}/seeds.stamp)
