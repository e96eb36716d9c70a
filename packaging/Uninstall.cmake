# Removes what `cmake --install` put into PREFIX and what the editor's
# start-up registered in the user's data folder, leaving the user's settings
# and dictionaries:
#
#   cmake -DBUILD_DIR=<build> -DPREFIX=<prefix> -P packaging/Uninstall.cmake
#
# (the build's `uninstall` target runs it with the build's install prefix).
# The list of installed files comes from installing the build once more into
# a staging folder, so it holds however the build was installed before.
if(NOT BUILD_DIR OR NOT PREFIX)
  message(FATAL_ERROR "usage: cmake -DBUILD_DIR=<build> -DPREFIX=<prefix> -P Uninstall.cmake")
endif()
get_filename_component(PREFIX "${PREFIX}" ABSOLUTE)

set(stage "${BUILD_DIR}/uninstall-stage")
file(REMOVE_RECURSE "${stage}")
set(ENV{DESTDIR} "${stage}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
  OUTPUT_QUIET RESULT_VARIABLE staged)
unset(ENV{DESTDIR})
if(NOT staged EQUAL 0)
  message(FATAL_ERROR "uninstall: cannot list the installed files (is ${BUILD_DIR} built?)")
endif()
file(GLOB_RECURSE staged_files LIST_DIRECTORIES false RELATIVE "${stage}${PREFIX}" "${stage}${PREFIX}/*")
file(GLOB_RECURSE staged_all LIST_DIRECTORIES true RELATIVE "${stage}${PREFIX}" "${stage}${PREFIX}/*")
file(REMOVE_RECURSE "${stage}")

set(removed)
foreach(file IN LISTS staged_files)
  if(EXISTS "${PREFIX}/${file}" OR IS_SYMLINK "${PREFIX}/${file}")
    file(REMOVE "${PREFIX}/${file}")
    list(APPEND removed "${PREFIX}/${file}")
  endif()
endforeach()

# The editor's per-user registration of the dictionary file type.
if(DEFINED ENV{XDG_DATA_HOME} AND IS_ABSOLUTE "$ENV{XDG_DATA_HOME}")
  set(data_home "$ENV{XDG_DATA_HOME}")
else()
  set(data_home "$ENV{HOME}/.local/share")
endif()
file(GLOB registered
  "${data_home}/mime/packages/personal-dictionary.xml"
  "${data_home}/applications/personal-dictionary-open.desktop"
  "${data_home}/icons/hicolor/*/apps/personal-dictionary.*"
  "${data_home}/icons/hicolor/*/mimetypes/application-x-personal-dictionary.*")
foreach(file IN LISTS registered)
  file(REMOVE "${file}")
  list(APPEND removed "${file}")
endforeach()

# Folders of ours alone (share/dictionary, share/personal-dictionary,
# libexec/personal-dictionary and what is below them) go when empty, the
# innermost first.
list(SORT staged_all ORDER DESCENDING)
foreach(dir IN LISTS staged_all)
  if(dir MATCHES "(^|/)(personal-)?dictionary(/|$)" AND IS_DIRECTORY "${PREFIX}/${dir}")
    file(GLOB inside "${PREFIX}/${dir}/*")
    if(NOT inside)
      file(REMOVE_RECURSE "${PREFIX}/${dir}")
    endif()
  endif()
endforeach()

# The desktop's caches, rebuilt without our files; a cache that is left with
# nothing to describe goes too.
foreach(data "${PREFIX}/share" "${data_home}")
  file(GLOB packages "${data}/mime/packages/*.xml")
  if(IS_DIRECTORY "${data}/mime" AND NOT packages)
    file(REMOVE_RECURSE "${data}/mime")
  elseif(IS_DIRECTORY "${data}/mime")
    execute_process(COMMAND update-mime-database "${data}/mime" OUTPUT_QUIET ERROR_QUIET)
  endif()
  file(GLOB entries "${data}/applications/*.desktop")
  if(NOT entries)
    file(REMOVE "${data}/applications/mimeinfo.cache")
  elseif(EXISTS "${data}/applications/mimeinfo.cache")
    execute_process(COMMAND update-desktop-database "${data}/applications" OUTPUT_QUIET ERROR_QUIET)
  endif()
endforeach()

list(LENGTH removed count)
foreach(file IN LISTS removed)
  message(STATUS "Removed: ${file}")
endforeach()
message(STATUS "uninstall: removed ${count} files; the settings and dictionaries in the user's folders stay")
