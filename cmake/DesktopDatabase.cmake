# GIO and the file managers find the programs for a type of file through
# mimeinfo.cache in each applications folder; a package gets it refreshed by
# desktop-file-utils' trigger, an install or uninstall of our own refreshes it
# here. Without update-desktop-database there is no cache to keep.
function(palette_viewer_refresh_desktop_database applications)
  find_program(update_desktop_database update-desktop-database)
  if(update_desktop_database AND IS_DIRECTORY "${applications}")
    message(STATUS "Refreshing the MIME cache of ${applications}")
    execute_process(COMMAND "${update_desktop_database}" -q "${applications}" RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(WARNING "update-desktop-database ${applications} failed (${status}): the file manager may not offer the viewer yet")
    endif()
  endif()
endfunction()
