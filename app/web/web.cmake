# The browser page, in <build>/site: index.html (from page.html), the game as index.js
# and index.wasm, index.data with the assets the menu needs (app/web/menu-files.txt),
# play.data with the rest and music.mp3 with the menu's music, which the page fetches
# while the menu shows (all read at /assets), the service worker sw.js, the install manifest and icons, and a .br and .gz
# copy beside each file (site.py writes all but the game's three after every link). A
# folder any static web server can host as it is (the README's hosting section says
# which headers to send).
set(VANTRELL_WEB_DIR ${CMAKE_CURRENT_LIST_DIR})
set(VANTRELL_SITE_DIR ${CMAKE_BINARY_DIR}/site)
set(VANTRELL_DEBIAN_PYTHON /usr/bin/python3 CACHE FILEPATH
  "The python3 with numpy, PIL and fontTools that slims the page's files (Debian's: scripts/web installs them)")
option(VANTRELL_WEB_PROFILING "Keep the wasm's function names, for Chromium's profiler (scripts/web-bench --profile)" OFF)
set(VANTRELL_STORE_LINK "" CACHE STRING
  "The store link that sharing hands on in the browser (empty: the page's own address; ?link= overrides)")

set_target_properties(vantrell PROPERTIES OUTPUT_NAME index SUFFIX ".js"
  RUNTIME_OUTPUT_DIRECTORY ${VANTRELL_SITE_DIR})
# The data file holds what the game reads, file by file in name order (a folder would be
# packed in the order the disk lists it, which differs between clones): no generator
# sources, no review sheet, no notes (the font's licence is served beside it). Each file
# goes in as small as it can be for what the player gets (slim_asset.py; the desktop's
# stay as they are): images as palette PNGs where no pixel differs to the eye, else as
# the same pixels recompressed by optipng; the music at 64 kbps mono, as loud as before;
# the font cut down to printable ASCII, which draws every text of the game. What each
# measured is in <build>/slimmed-assets.txt (the install icons' lines too).
file(GLOB VANTRELL_GAME_ASSETS CONFIGURE_DEPENDS LIST_DIRECTORIES false
  ${VANTRELL_SOURCE_ASSETS}/*.png ${VANTRELL_SOURCE_ASSETS}/*.mp3 ${VANTRELL_SOURCE_ASSETS}/*.TTF)
list(FILTER VANTRELL_GAME_ASSETS EXCLUDE REGEX "/contact-sheet\\.png$")
list(SORT VANTRELL_GAME_ASSETS)
# The menu's files go in index.data, which the game starts on; the rest in play.data,
# which the page fetches while the menu shows (site.py packs it), but for the menu's
# music: nothing plays it before the first touch, so it comes after the first frame in a
# file of its own (site.py's music.mp3), and the game starts it when it is in.
set(VANTRELL_MENU_MUSIC Music_Background.mp3)
file(STRINGS ${VANTRELL_WEB_DIR}/menu-files.txt VANTRELL_MENU_ASSETS REGEX "^[^#]")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${VANTRELL_WEB_DIR}/menu-files.txt)
foreach(name IN LISTS VANTRELL_MENU_ASSETS)
  if(NOT EXISTS ${VANTRELL_SOURCE_ASSETS}/${name})
    message(FATAL_ERROR "app/web/menu-files.txt names ${name}, which is not in assets/")
  endif()
  if(name STREQUAL VANTRELL_MENU_MUSIC)
    message(FATAL_ERROR "app/web/menu-files.txt names ${name}, the menu's music, which comes in a file of its own")
  endif()
endforeach()
set(VANTRELL_LATE_PACKED)
# Debian's python3, whose numpy, PIL and fontTools scripts/web installs.
set(VANTRELL_SLIM ${VANTRELL_DEBIAN_PYTHON} ${VANTRELL_WEB_DIR}/slim_asset.py)
set(VANTRELL_PACKED_DIR ${CMAKE_BINARY_DIR}/packed-assets)
set(VANTRELL_PACKED)
set(VANTRELL_SLIM_REPORTS)
set(VANTRELL_PRELOAD)
foreach(asset IN LISTS VANTRELL_GAME_ASSETS)
  get_filename_component(name ${asset} NAME)
  set(packed ${VANTRELL_PACKED_DIR}/${name})
  set(kind "")
  if(name MATCHES "\\.png$")
    set(kind png)
  elseif(name STREQUAL VANTRELL_MENU_MUSIC)
    set(kind music)
  elseif(name MATCHES "\\.TTF$")
    set(kind font)
  endif()
  if(kind)
    add_custom_command(OUTPUT ${packed} ${packed}.txt
      COMMAND ${VANTRELL_SLIM} ${kind} ${asset} ${packed}
      DEPENDS ${asset} ${VANTRELL_WEB_DIR}/slim_asset.py VERBATIM)
    list(APPEND VANTRELL_SLIM_REPORTS ${packed}.txt)
  else()
    add_custom_command(OUTPUT ${packed} COMMAND ${CMAKE_COMMAND} -E copy ${asset} ${packed} DEPENDS ${asset} VERBATIM)
  endif()
  list(APPEND VANTRELL_PACKED ${packed})
  if(name STREQUAL VANTRELL_MENU_MUSIC)
    set(VANTRELL_PACKED_MUSIC ${packed})
  elseif(name IN_LIST VANTRELL_MENU_ASSETS)
    list(APPEND VANTRELL_PRELOAD "SHELL:--preload-file \"${packed}@/assets/${name}\"")
  else()
    list(APPEND VANTRELL_LATE_PACKED ${packed})
  endif()
endforeach()
# One packed file a line, in name order (written only when it changes).
list(JOIN VANTRELL_LATE_PACKED "\n" VANTRELL_LATE_LINES)
set(VANTRELL_LATE_LIST ${CMAKE_CURRENT_BINARY_DIR}/late-files.txt)
file(GENERATE OUTPUT ${VANTRELL_LATE_LIST} CONTENT "${VANTRELL_LATE_LINES}\n")
# The install icons, which the service worker keeps on the first visit, go the same way
# as the images (the packaging's copies stay as they are).
set(VANTRELL_ICON_NAMES icon-192.png icon-512.png icon-maskable-512.png apple-touch-icon.png)
set(VANTRELL_PACKED_ICON_DIR ${CMAKE_BINARY_DIR}/packed-icons)
set(VANTRELL_PACKED_ICONS)
foreach(name IN LISTS VANTRELL_ICON_NAMES)
  set(packed ${VANTRELL_PACKED_ICON_DIR}/${name})
  add_custom_command(OUTPUT ${packed} ${packed}.txt
    COMMAND ${VANTRELL_SLIM} png ${PROJECT_SOURCE_DIR}/packaging/web/${name} ${packed}
    DEPENDS ${PROJECT_SOURCE_DIR}/packaging/web/${name} ${VANTRELL_WEB_DIR}/slim_asset.py VERBATIM)
  list(APPEND VANTRELL_PACKED_ICONS ${packed})
  list(APPEND VANTRELL_SLIM_REPORTS ${packed}.txt)
endforeach()
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/slimmed-assets.txt
  COMMAND ${VANTRELL_SLIM} report ${CMAKE_BINARY_DIR}/slimmed-assets.txt ${VANTRELL_SLIM_REPORTS}
  DEPENDS ${VANTRELL_SLIM_REPORTS} VERBATIM)
add_custom_target(vantrell_packed_assets
  DEPENDS ${VANTRELL_PACKED} ${VANTRELL_PACKED_ICONS} ${CMAKE_BINARY_DIR}/slimmed-assets.txt)
add_dependencies(vantrell vantrell_packed_assets)
set_property(TARGET vantrell APPEND PROPERTY LINK_DEPENDS ${VANTRELL_PACKED} ${VANTRELL_PACKED_ICONS})
target_link_options(vantrell PRIVATE
  "SHELL:--pre-js ${VANTRELL_WEB_DIR}/storage.js"
  "SHELL:--pre-js ${VANTRELL_WEB_DIR}/environment.js"
  ${VANTRELL_PRELOAD}
  -lidbfs.js
  -fwasm-exceptions  # the browser's own exceptions (scripts/web says why)
  -sALLOW_MEMORY_GROWTH=1
  -sENVIRONMENT=web
  # WebGL extensions are not all switched on when the context is made (the drawing needs
  # none, and asking for each one costs the start a fifth of a second on a phone's CPU).
  -sGL_SUPPORT_AUTOMATIC_ENABLE_EXTENSIONS=0
  # SDL's audio and main loop, and the settings' link to the browser's storage, call these
  # from JavaScript; without them the page does not start. Read from a file: a "$" would
  # not survive CMake, Ninja and the shell.
  "-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${CMAKE_CURRENT_BINARY_DIR}/library-functions.json")
if(VANTRELL_WEB_PROFILING)
  target_link_options(vantrell PRIVATE --profiling-funcs)
endif()
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/library-functions.json
  "[\"$autoResumeAudioContext\", \"$dynCall\", \"$stringToNewUTF8\"]\n")

set(VANTRELL_SITE_INPUTS
  ${VANTRELL_WEB_DIR}/site.py ${VANTRELL_WEB_DIR}/page.html ${VANTRELL_WEB_DIR}/service-worker.js
  ${VANTRELL_WEB_DIR}/manifest.webmanifest ${VANTRELL_WEB_DIR}/storage.js ${VANTRELL_WEB_DIR}/environment.js)
set_property(TARGET vantrell APPEND PROPERTY LINK_DEPENDS ${VANTRELL_SITE_INPUTS})
add_custom_command(TARGET vantrell POST_BUILD
  COMMAND python3 ${VANTRELL_WEB_DIR}/site.py ${VANTRELL_SITE_DIR} ${VANTRELL_WEB_DIR}
          ${VANTRELL_PACKED_ICON_DIR} ${VANTRELL_SOURCE_ASSETS}/COASBL_.TTF.LICENSE.txt
          "${VANTRELL_STORE_LINK}" ${VANTRELL_LATE_LIST} ${VANTRELL_PACKED_MUSIC}
  VERBATIM)
