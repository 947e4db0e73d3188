# The Windows exe: a windowed program (no console window beside the game) carrying its
# icon, made from the desktop icon's sizes by icotool (Debian's icoutils), its manifest
# (per-monitor DPI aware, UTF-8 as the active code page) and its version information.
find_program(VANTRELL_ICOTOOL icotool REQUIRED)

function(vantrell_windows_resources target)
  set(icons "${PROJECT_SOURCE_DIR}/packaging/icons")
  set(VANTRELL_ICO "${CMAKE_CURRENT_BINARY_DIR}/vantrell.ico")
  set(VANTRELL_MANIFEST "${CMAKE_CURRENT_BINARY_DIR}/vantrell.exe.manifest")
  set(VANTRELL_FILE_VERSION "${PROJECT_VERSION}.0")
  add_custom_command(OUTPUT "${VANTRELL_ICO}"
    COMMAND "${VANTRELL_ICOTOOL}" -c -o "${VANTRELL_ICO}"
      "${icons}/vantrell-48.png" "${icons}/vantrell-64.png" "${icons}/vantrell-128.png"
      "--raw=${icons}/vantrell-256.png"
    DEPENDS "${icons}/vantrell-48.png" "${icons}/vantrell-64.png" "${icons}/vantrell-128.png"
      "${icons}/vantrell-256.png"
    VERBATIM)
  configure_file("${PROJECT_SOURCE_DIR}/packaging/windows/vantrell.exe.manifest.in" "${VANTRELL_MANIFEST}" @ONLY)
  configure_file("${PROJECT_SOURCE_DIR}/packaging/windows/vantrell.rc.in" "${CMAKE_CURRENT_BINARY_DIR}/vantrell.rc" @ONLY)
  target_sources(${target} PRIVATE "${CMAKE_CURRENT_BINARY_DIR}/vantrell.rc")
  set_source_files_properties("${CMAKE_CURRENT_BINARY_DIR}/vantrell.rc" PROPERTIES
    OBJECT_DEPENDS "${VANTRELL_ICO};${VANTRELL_MANIFEST}")
  set_target_properties(${target} PROPERTIES WIN32_EXECUTABLE ON)
endfunction()
