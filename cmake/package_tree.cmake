# Run by CPack on the staging tree before it makes a .deb: gzips the manual
# pages and the changelog, as Debian keeps them (gzip -9n: no name or time
# stamp, so the same tree gives the same package).
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()
find_program(GZIP gzip REQUIRED)
file(GLOB_RECURSE pages LIST_DIRECTORIES false "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*.1")
file(GLOB_RECURSE changelogs LIST_DIRECTORIES false "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/changelog")
set(files ${pages} ${changelogs})
if(NOT pages)
  message(FATAL_ERROR "no manual pages in ${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
endif()
foreach(file IN LISTS files)
  execute_process(COMMAND ${GZIP} -9nf ${file} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "gzip ${file}: status ${status}")
  endif()
endforeach()
