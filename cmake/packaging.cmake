# The Debian package (scripts/package.sh runs cpack -G DEB). Library dependencies come from
# dpkg-shlibdeps; what is loaded at run time without being linked is listed by hand: the X11
# platform plugin and the SQLite driver the help engine reads its files with.
install(FILES ${PROJECT_SOURCE_DIR}/data/desktop/org.korvo.Korvo.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME korvo)
set(CPACK_PACKAGE_VENDOR "Korvo developers")
set(CPACK_PACKAGE_CONTACT "Korvo developers <korvo@users.noreply.github.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "IDE and soft PLC simulator for IEC 61131-3 Instruction List")
# cpack puts the summary first, indents the lines and turns the empty one into " .".
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Korvo is a development environment and simulator for PLC programs written in
IEC 61131-3 Instruction List. Edit the IL files of a project, compile them and
run them on a soft PLC cycle by cycle or step by step, with breakpoints, a watch
window, a logic analyzer, a performance window and animated plant models.

The package holds the IDE (korvo), the command-line compiler and runner
(korvo-cli), the standard function blocks, the plant models and the manual.")
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, libqt6sql6-sqlite")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libqt6svg6")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
include(CPack)
