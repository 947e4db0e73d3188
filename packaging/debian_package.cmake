# `cpack -G DEB` (scripts/package wraps it) makes a Debian package of what
# `cmake --install` lays out, under /usr, with the libraries it needs found by
# dpkg-shlibdeps and the program stripped.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vantrell)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Vantrell developers")
set(CPACK_PACKAGE_CONTACT "The Vantrell developers <developers@vantrell.example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "touch-first arcade shooter: turn the cop, shoot the robbers")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "A cop stands in the middle of the street and robbers slide in from eight\n"
  "directions. Touch, click, press a key or point a gamepad where a robber\n"
  "stands to turn the cop and shoot before the robber strikes. A shot where\n"
  "nobody stands lights a red marker, and the third ends the game.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The board's libcurl is opened when a board is played on, so dpkg-shlibdeps cannot see it.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libcurl4")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://play.example.com/store/apps/details?id=com.vantrell.game")
# Files of 0644 and folders of 0755 whatever the umask of the machine that builds it.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)
