# Where `cmake --install` puts the game, from GNUInstallDirs (a packager may move
# them with CMAKE_INSTALL_BINDIR and CMAKE_INSTALL_DATADIR), and the way from the
# program's folder to its installed assets, which the program is built with.
include(GNUInstallDirs)
if(WIN32)
  # On Windows the assets sit beside the exe (packaging/windows/windows.cmake).
  set(VANTRELL_INSTALL_ASSETS assets)
  set(VANTRELL_ASSETS_FROM_PROGRAM assets)
else()
  set(VANTRELL_INSTALL_ASSETS "${CMAKE_INSTALL_DATADIR}/vantrell/assets")
  file(RELATIVE_PATH VANTRELL_ASSETS_FROM_PROGRAM "${CMAKE_INSTALL_FULL_BINDIR}"
    "${CMAKE_INSTALL_FULL_DATADIR}/vantrell/assets")
endif()
