# add_version_info(TARGET DESCRIPTION): on Windows, gives the program TARGET
# a version resource with the project's version, its file name and the
# description, as Explorer's Details tab shows them. Elsewhere it does nothing.
set(VERSION_INFO_TEMPLATE ${CMAKE_CURRENT_LIST_DIR}/VersionInfo.rc.in)
function(add_version_info target description)
  if(NOT WIN32)
    return()
  endif()
  set(VERSION_INFO_NAME ${target})
  set(VERSION_INFO_FILE ${target}.exe)
  set(VERSION_INFO_DESCRIPTION "${description}")
  set(resource ${CMAKE_CURRENT_BINARY_DIR}/${target}-version.rc)
  configure_file(${VERSION_INFO_TEMPLATE} ${resource} @ONLY)
  target_sources(${target} PRIVATE ${resource})
endfunction()
