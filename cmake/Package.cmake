# One Debian package of the six programs with everything they load, made by `cpack -G DEB` in the
# build folder (scripts/package builds it and runs lintian on it).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME figures)
set(CPACK_PACKAGE_VERSION 1.0)
set(CPACK_PACKAGE_CONTACT "Figures developers <figures@figures.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "programs for mathematical figures: wallpaper patterns, attractors, tilings")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Six desktop programs: Kalmetra draws wallpaper patterns of the 17 plane
groups from a motif picture; Vodizov finds strange attractors of letter-coded
maps and equations; drovani2 builds and draws Penrose tilings; Kivrel renders
three-dimensional strange attractors to 16-bit PNG pictures; rivizurereruv
draws spirolaterals; zrbproject plots two-dimensional attractors.")
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# the libraries the programs link, as dpkg-shlibdeps finds them; wx's Czech catalogue is read at run
# time by the two Czech programs, the DejaVu fonts by the text drawn into pictures and pages; the help
# pages open in the desktop's browser
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "wx3.2-i18n, fonts-dejavu-core")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils")

# what a Debian package carries beside the programs: copyright and changelog
set(changelog ${CMAKE_BINARY_DIR}/debian/changelog.gz)
add_custom_command(OUTPUT ${changelog}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/debian
  COMMAND ${GZIP} -9nc ${PROJECT_SOURCE_DIR}/cmake/debian/changelog > ${changelog}
  DEPENDS ${PROJECT_SOURCE_DIR}/cmake/debian/changelog)
add_custom_target(figures_changelog ALL DEPENDS ${changelog})
install(FILES cmake/debian/copyright ${changelog} DESTINATION ${CMAKE_INSTALL_DOCDIR})
figures_install_folders(${CMAKE_INSTALL_DOCDIR})

# cpack installs what scripts/package built, without building the tests and benchmarks first
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
include(CPack)
