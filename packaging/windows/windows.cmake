# The Windows release. `cmake --install` lays out the folder the zip and the installer
# hold, which plays from wherever it is put:
#   vantrell.exe          the game, statically linked (only Windows' own DLLs)
#   assets\               its art, music, sounds and font
#   licences\             who made what (licences.txt) and the libraries' licences
# The targets vantrell_windows_zip and vantrell_windows_installer make
# vantrell-<version>-windows-x64.zip and vantrell-<version>-windows-x64-setup.exe
# in <build>/release (scripts/windows --release).
install(TARGETS vantrell RUNTIME DESTINATION .)
install(DIRECTORY ${VANTRELL_SOURCE_ASSETS}/ DESTINATION ${VANTRELL_INSTALL_ASSETS}
  PATTERN src EXCLUDE
  PATTERN README.md EXCLUDE
  PATTERN contact-sheet.png EXCLUDE)
configure_file(windows/licences.txt.in licences.txt @ONLY NEWLINE_STYLE CRLF)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/licences.txt DESTINATION licences)
install(DIRECTORY ${VANTRELL_WINDOWS_PREFIX}/share/licenses/ DESTINATION licences)
install(FILES /usr/share/doc/mingw-w64-x86-64-dev/copyright DESTINATION licences/mingw-w64 RENAME copyright.txt)

set(vantrell_release "${PROJECT_BINARY_DIR}/release")
set(vantrell_name "vantrell-${PROJECT_VERSION}-windows-x64")
set(vantrell_stage "${vantrell_release}/${vantrell_name}")

# The folder laid out afresh, the exe stripped of its symbols.
add_custom_target(vantrell_windows_folder
  COMMAND ${CMAKE_COMMAND} -E rm -rf "${vantrell_stage}"
  COMMAND ${CMAKE_COMMAND} --install "${PROJECT_BINARY_DIR}" --prefix "${vantrell_stage}" --strip
  DEPENDS vantrell
  COMMENT "Laying out ${vantrell_name}"
  VERBATIM)

add_custom_target(vantrell_windows_zip
  COMMAND ${CMAKE_COMMAND} -E rm -f "${vantrell_name}.zip"
  COMMAND ${CMAKE_COMMAND} -E tar cf "${vantrell_name}.zip" --format=zip "${vantrell_name}"
  WORKING_DIRECTORY "${vantrell_release}"
  COMMENT "Zipping ${vantrell_name}.zip"
  VERBATIM)
add_dependencies(vantrell_windows_zip vantrell_windows_folder)

# NSIS from Debian's nsis package.
find_program(VANTRELL_MAKENSIS makensis)
if(VANTRELL_MAKENSIS)
  file(TO_NATIVE_PATH "${vantrell_stage}" vantrell_stage_native)
  configure_file(windows/installer.nsi.in installer.nsi @ONLY)
  add_custom_target(vantrell_windows_installer
    COMMAND "${VANTRELL_MAKENSIS}" -V2 -NOCD
      "-DSTAGE=${vantrell_stage}" "-DOUTFILE=${vantrell_release}/${vantrell_name}-setup.exe"
      "-DICON=${PROJECT_BINARY_DIR}/app/vantrell.ico"
      "${CMAKE_CURRENT_BINARY_DIR}/installer.nsi"
    WORKING_DIRECTORY "${vantrell_release}"
    COMMENT "Making ${vantrell_name}-setup.exe"
    VERBATIM)
  add_dependencies(vantrell_windows_installer vantrell_windows_folder)
endif()
