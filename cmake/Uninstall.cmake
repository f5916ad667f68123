# Removes what the install into PREFIX put there, as the manifest that it
# left in PREFIX/share/palette-viewer lists it, then those of the folders it
# made that this leaves empty. The genew folder is not in the list: it and its
# pictures stay, and so does every folder that was there before the install.
#   cmake -DPREFIX=/usr/local [-DMANIFEST=build/install_manifest.txt] -P Uninstall.cmake
# MANIFEST is the build's list, read only for an install older than the
# manifest in the prefix; such an install noted no folders, so none is removed.
cmake_path(ABSOLUTE_PATH PREFIX NORMALIZE OUTPUT_VARIABLE prefix)
string(REGEX REPLACE "/$" "" prefix "$ENV{DESTDIR}${prefix}")
set(installed_manifest "${prefix}/share/palette-viewer/install-manifest.txt")

set(files)
set(folders)
if(EXISTS "${installed_manifest}")
  file(STRINGS "${installed_manifest}" entries)
  foreach(entry IN LISTS entries)
    if(entry MATCHES "^#")
      continue()
    endif()
    # Each entry lies inside the prefix: relative, and without "..".
    cmake_path(NORMAL_PATH entry OUTPUT_VARIABLE normal)
    if(entry STREQUAL "" OR IS_ABSOLUTE "${entry}" OR NOT normal STREQUAL entry OR entry MATCHES "(^|/)\\.\\.(/|$)")
      message(FATAL_ERROR "${installed_manifest} names a path outside ${prefix}: '${entry}'; nothing was removed")
    endif()
    if(entry MATCHES "/$")
      string(REGEX REPLACE "/$" "" entry "${entry}")
      list(APPEND folders "${prefix}/${entry}")
    else()
      list(APPEND files "${prefix}/${entry}")
    endif()
  endforeach()
elseif(MANIFEST AND EXISTS "${MANIFEST}")
  # CMake lists the files without DESTDIR.
  file(STRINGS "${MANIFEST}" listed)
  list(TRANSFORM listed PREPEND "$ENV{DESTDIR}")
  set(files ${listed})
  # Nothing is removed unless the whole list lies in the prefix given: a list
  # from an install elsewhere is not this prefix's to delete.
  foreach(file IN LISTS files)
    cmake_path(IS_PREFIX prefix "${file}" NORMALIZE inside)
    if(NOT inside OR file STREQUAL prefix)
      message(FATAL_ERROR "The last install went elsewhere (${file}); uninstall with PREFIX set to where it went")
    endif()
  endforeach()
else()
  message(FATAL_ERROR "Nothing to uninstall: ${installed_manifest} does not exist")
endif()

foreach(file IN LISTS files)
  if(EXISTS "${file}" OR IS_SYMLINK "${file}")
    message(STATUS "Removing: ${file}")
    file(REMOVE "${file}")
  endif()
endforeach()

# The MIME cache, without the entry now. One that lists no type any more
# says nothing, and would keep a folder that the install made.
if("$ENV{DESTDIR}" STREQUAL "")
  include("${CMAKE_CURRENT_LIST_DIR}/DesktopDatabase.cmake")
  set(mime_cache "${prefix}/share/applications/mimeinfo.cache")
  palette_viewer_refresh_desktop_database("${prefix}/share/applications")
  if(EXISTS "${mime_cache}")
    file(STRINGS "${mime_cache}" cache_entries REGEX "=")
    if(NOT cache_entries)
      message(STATUS "Removing the empty MIME cache: ${mime_cache}")
      file(REMOVE "${mime_cache}")
    endif()
  endif()
endif()

# Deepest first, so that a folder made inside another made one goes before it.
list(SORT folders ORDER DESCENDING)
foreach(folder IN LISTS folders)
  if(IS_SYMLINK "${folder}" OR NOT IS_DIRECTORY "${folder}")
    continue()
  endif()
  file(GLOB entries "${folder}/*" "${folder}/.*")
  if(entries)
    message(STATUS "Left, as it holds more: ${folder}")
  else()
    message(STATUS "Removing the empty folder: ${folder}")
    file(REMOVE_RECURSE "${folder}")
  endif()
endforeach()
