# cmake --install: the maintainer tool, the installer images it packs (the
# host's and the DOS program), and the tool's manual page.
#
# The image goes to libexec/wendmoor: it is a program for this machine's
# architecture, so not share/, but no one runs it from PATH; it is only
# packed into release files (wmrelease pack <libexecdir>/wendmoor/wminstall ...).
include(GNUInstallDirs)

install(TARGETS wmrelease RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS wminstall RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/wendmoor)
install(FILES ${WM_DOS_IMAGE} DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/wendmoor)
install(FILES ${PROJECT_SOURCE_DIR}/docs/wmrelease.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
