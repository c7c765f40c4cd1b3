# Installs the build into a fresh prefix and checks what arrives there:
# exactly the programs in the binary directory, exactly their man pages in
# section 1, each page equal to the built one and found by man under the
# program's name.
#
#   cmake -DBUILD_DIR=<build> -DCONFIG=<config> -DPREFIX=<fresh dir>
#         -DPROGRAMS=<a,b,...> -DBINDIR=<bin> -DMANDIR=<share/man>
#         -DPAGES_DIR=<the built pages> -DMAN=<man> -P check_install.cmake

foreach(variable BUILD_DIR PREFIX PROGRAMS BINDIR MANDIR PAGES_DIR MAN)
  if(NOT ${variable})
    message(FATAL_ERROR "${variable} is not set")
  endif()
endforeach()
string(REPLACE "," ";" programs "${PROGRAMS}")

file(REMOVE_RECURSE "${PREFIX}")
set(config_option)
if(CONFIG)
  set(config_option --config "${CONFIG}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${PREFIX}"
                        ${config_option}
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install: status ${status}\n${out}${err}")
endif()

# `directory` under the prefix holds exactly the files `expected`.
function(expect_exactly directory expected)
  file(GLOB found RELATIVE "${PREFIX}/${directory}" "${PREFIX}/${directory}/*")
  list(SORT found)
  set(wanted ${expected})
  list(SORT wanted)
  if(NOT found STREQUAL wanted)
    message(FATAL_ERROR "${directory} holds [${found}], not [${wanted}]")
  endif()
endfunction()

set(pages)
foreach(program IN LISTS programs)
  list(APPEND pages "${program}.1")
endforeach()
expect_exactly("${BINDIR}" "${programs}")
expect_exactly("${MANDIR}/man1" "${pages}")

foreach(program IN LISTS programs)
  # The installed program runs: without arguments it prints its usage text.
  execute_process(COMMAND "${PREFIX}/${BINDIR}/${program}"
    RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE usage)
  if(NOT status EQUAL 1 OR NOT usage MATCHES "^usage: ")
    message(FATAL_ERROR "installed ${program}: status ${status}, usage text:\n${usage}")
  endif()

  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files
                          "${PAGES_DIR}/${program}.1" "${PREFIX}/${MANDIR}/man1/${program}.1"
    RESULT_VARIABLE differs)
  if(NOT differs EQUAL 0)
    message(FATAL_ERROR "the installed ${program}.1 differs from the built page")
  endif()

  execute_process(COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C.UTF-8 MANWIDTH=80 MANPAGER=cat PAGER=cat
                          ${MAN} -M "${PREFIX}/${MANDIR}" 1 ${program}
    RESULT_VARIABLE status OUTPUT_VARIABLE page ERROR_VARIABLE err)
  string(TOUPPER "${program}" title)
  if(NOT status EQUAL 0 OR NOT err STREQUAL "" OR NOT page MATCHES "^${title}\\(1\\)")
    message(FATAL_ERROR "man -M ${PREFIX}/${MANDIR} 1 ${program}: status ${status}\n${err}")
  endif()
endforeach()

file(REMOVE_RECURSE "${PREFIX}")
