# Removes what the last install into PREFIX put there, as the build's
# install_manifest.txt lists it, then every folder under PREFIX that this
# left empty. The genew folder is not in the list: it and its pictures stay.
#   cmake -DMANIFEST=build/install_manifest.txt -DPREFIX=/usr/local -P Uninstall.cmake
if(NOT EXISTS "${MANIFEST}")
  message(FATAL_ERROR "Nothing to uninstall: ${MANIFEST} does not exist")
endif()
file(STRINGS "${MANIFEST}" installed)
cmake_path(ABSOLUTE_PATH PREFIX NORMALIZE OUTPUT_VARIABLE prefix)
string(REGEX REPLACE "/$" "" prefix "$ENV{DESTDIR}${prefix}")

# Nothing is removed unless the whole list lies in the prefix given: a list
# from an install elsewhere is not this prefix's to delete.
foreach(file IN LISTS installed)
  cmake_path(IS_PREFIX prefix "${file}" NORMALIZE inside)
  if(NOT inside OR file STREQUAL prefix)
    message(FATAL_ERROR "The last install went elsewhere (${file}); uninstall with PREFIX set to where it went")
  endif()
endforeach()

set(folders)
foreach(file IN LISTS installed)
  if(EXISTS "${file}" OR IS_SYMLINK "${file}")
    message(STATUS "Removing: ${file}")
    file(REMOVE "${file}")
  endif()
  cmake_path(GET file PARENT_PATH folder)
  list(APPEND folders "${folder}")
endforeach()

# From each file's folder upwards, as long as the folder is left empty.
foreach(folder IN LISTS folders)
  while(NOT folder STREQUAL prefix)
    file(GLOB entries "${folder}/*" "${folder}/.*")
    if(NOT IS_DIRECTORY "${folder}" OR entries)
      break()
    endif()
    message(STATUS "Removing the empty folder: ${folder}")
    file(REMOVE_RECURSE "${folder}")
    cmake_path(GET folder PARENT_PATH folder)
  endwhile()
endforeach()
