# Checks one man page: it renders through groff and through man without a
# single message on the standard error stream (every groff warning enabled),
# its synopsis names every option that the program's usage text lists, its
# footer and its --version line give the version the program prints, and it
# names the licence.
#
#   cmake -DPAGE=<page.1> -DGROFF=<groff> -DMAN=<man> -DPROGRAM=<program>
#         -P check_page.cmake

foreach(variable PAGE GROFF MAN PROGRAM)
  if(NOT ${variable})
    message(FATAL_ERROR "${variable} is not set (groff and man come with groff-base and man-db)")
  endif()
endforeach()

# Runs the command; fails unless it exits with 0 and writes nothing to the
# standard error stream. The standard output is left in `output`.
function(run_clean what)
  execute_process(COMMAND ${ARGN}
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0 OR NOT err STREQUAL "")
    message(FATAL_ERROR "${what} of ${PAGE}: status ${status}\n${err}")
  endif()
  set(output "${out}" PARENT_SCOPE)
endfunction()

run_clean("groff -ww" ${GROFF} -man -Tutf8 -ww -z ${PAGE})

run_clean("man --warnings" ${CMAKE_COMMAND} -E env LC_ALL=C.UTF-8 MANWIDTH=80 MANPAGER=cat PAGER=cat
          ${MAN} --warnings=w -l ${PAGE})
set(rendered "${output}")
foreach(section NAME SYNOPSIS DESCRIPTION OPTIONS "EXIT STATUS" FILES EXAMPLES)
  string(FIND "${rendered}" "\n${section}\n" at)
  if(at LESS 0)
    message(FATAL_ERROR "${PAGE} has no ${section} section")
  endif()
endforeach()

# The synopsis: from its heading to the next one.
string(REGEX MATCH "\nSYNOPSIS\n(.*)\nDESCRIPTION\n" synopsis "${rendered}")
set(synopsis "${CMAKE_MATCH_1}")

# The usage text, which a run without arguments prints with status 1, lists
# each option on a line "\t -X...".
execute_process(COMMAND ${PROGRAM} RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE usage)
if(NOT status EQUAL 1)
  message(FATAL_ERROR "${PROGRAM} without arguments: status ${status}, not 1")
endif()
string(REGEX MATCHALL "\t -[A-Za-z]" options "${usage}")
if(NOT options)
  message(FATAL_ERROR "no options found in the usage text of ${PROGRAM}:\n${usage}")
endif()
foreach(option IN LISTS options)
  string(SUBSTRING "${option}" 2 2 option)
  string(REGEX MATCH "\\[${option}[]A-Za-z]" found "${synopsis}")
  if(NOT found)
    message(FATAL_ERROR "the synopsis of ${PAGE} lacks ${option}:\n${synopsis}")
  endif()
endforeach()

# The version: the footer says "framecast <version>" and the page quotes the
# --version line exactly.
execute_process(COMMAND ${PROGRAM} --version RESULT_VARIABLE status OUTPUT_VARIABLE version_line)
string(STRIP "${version_line}" version_line)
if(NOT status EQUAL 0 OR NOT version_line MATCHES "\\(framecast\\) ([0-9.]+)$")
  message(FATAL_ERROR "${PROGRAM} --version: status ${status}, \"${version_line}\"")
endif()
set(version "${CMAKE_MATCH_1}")
string(REGEX MATCH "\n[^\n]*\n$" footer "${rendered}")
if(NOT footer MATCHES "framecast ${version} ")
  message(FATAL_ERROR "the footer of ${PAGE} is not of framecast ${version}:${footer}")
endif()
string(REGEX REPLACE "[ \n]+" " " flowing "${rendered}")
string(FIND "${flowing}" "\"${version_line}\"" quoted)
if(quoted LESS 0)
  message(FATAL_ERROR "${PAGE} does not quote \"${version_line}\"")
endif()
string(FIND "${flowing}" "MIT licence" licence)
if(licence LESS 0)
  message(FATAL_ERROR "${PAGE} does not name the licence")
endif()
