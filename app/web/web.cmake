# The browser page, in <build>/site: index.html (from shell.html), index.js, index.wasm
# and index.data, which holds the asset folder at /assets, with the icon and the install
# manifest. A folder any static web server can host as it is.
set(VANTRELL_WEB_DIR ${CMAKE_CURRENT_LIST_DIR})
set(VANTRELL_SITE_DIR ${CMAKE_BINARY_DIR}/site)
set_target_properties(vantrell PROPERTIES OUTPUT_NAME index SUFFIX ".html"
  RUNTIME_OUTPUT_DIRECTORY ${VANTRELL_SITE_DIR})
target_link_options(vantrell PRIVATE
  "SHELL:--shell-file ${VANTRELL_WEB_DIR}/shell.html"
  "SHELL:--pre-js ${VANTRELL_WEB_DIR}/storage.js"
  "SHELL:--preload-file ${VANTRELL_SOURCE_ASSETS}@/assets"
  "SHELL:--exclude-file ${VANTRELL_SOURCE_ASSETS}/src"
  -lidbfs.js
  -fexceptions
  -sALLOW_MEMORY_GROWTH=1
  -sENVIRONMENT=web
  -sMINIFY_HTML=0
  # SDL's audio and main loop call these from JavaScript; without them the page does not
  # start. Read from a file: a "$" would not survive CMake, Ninja and the shell.
  "-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${CMAKE_CURRENT_BINARY_DIR}/library-functions.json")
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/library-functions.json "[\"$autoResumeAudioContext\", \"$dynCall\"]\n")
set_property(TARGET vantrell APPEND PROPERTY LINK_DEPENDS
  ${VANTRELL_WEB_DIR}/shell.html ${VANTRELL_WEB_DIR}/storage.js)
configure_file(${PROJECT_SOURCE_DIR}/packaging/vantrell-256.png ${VANTRELL_SITE_DIR}/icon.png COPYONLY)
configure_file(${VANTRELL_WEB_DIR}/manifest.webmanifest ${VANTRELL_SITE_DIR}/manifest.webmanifest COPYONLY)
