# Run by `cmake --install`: writes the desktop entries with Exec= naming the
# installed programs by their full path, quoted as desktop entries require,
# then refreshes the prefix's MIME and desktop-entry caches (not when
# staging into DESTDIR). Needs ENTRY_SOURCE_DIR, INSTALL_BINDIR and
# INSTALL_DATADIR.
set(root "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
set(apps "${root}/${INSTALL_DATADIR}/applications")
file(MAKE_DIRECTORY "${apps}")

# Inside double quotes " ` $ and \ take a backslash; the string escape of
# the file then doubles every backslash.
set(bindir "${CMAKE_INSTALL_PREFIX}/${INSTALL_BINDIR}")
string(REGEX REPLACE "([\"`$\\\\])" "\\\\\\1" quoted "${bindir}")
string(REPLACE "\\" "\\\\" quoted "${quoted}")
string(REPLACE "%" "%%" quoted "${quoted}")

foreach(entry personal-dictionary glancio)
  file(READ "${ENTRY_SOURCE_DIR}/${entry}.desktop" text)
  string(REGEX MATCH "\nExec=([^ \n]+)" _ "${text}")
  set(program "${CMAKE_MATCH_1}")
  string(REPLACE "\nExec=${program}" "\nExec=\"${quoted}/${program}\"" text "${text}")
  message(STATUS "Installing: ${apps}/${entry}.desktop")
  file(WRITE "${apps}/${entry}.desktop" "${text}")
endforeach()

if("$ENV{DESTDIR}" STREQUAL "")
  find_program(update_mime update-mime-database)
  if(update_mime)
    execute_process(COMMAND "${update_mime}" "${CMAKE_INSTALL_PREFIX}/${INSTALL_DATADIR}/mime" OUTPUT_QUIET ERROR_QUIET)
  endif()
  find_program(update_desktop update-desktop-database)
  if(update_desktop)
    execute_process(COMMAND "${update_desktop}" "${apps}" OUTPUT_QUIET ERROR_QUIET)
  endif()
endif()
