# make install (cmake --install <build> [--prefix P], DESTDIR honoured): the
# program as a desktop program, laid out as it finds its files at run time:
#   <prefix>/bin/vx5, VazArad, vx5-admin,  the program, the raw converter, the
#     vx5-movie-frame                      launcher and the movie picture helper
#                                          it runs from its folder
#   <prefix>/share/vx5/                    its resource folder (<exe dir>/../share/vx5):
#                                          VX5.OEM, lng/, help/
#   <prefix>/share/applications/vx5.desktop, <prefix>/share/icons/hicolor/64x64/apps/vx5.png
#   the polkit action of the launcher, in VX5_POLKIT_ACTIONS_DIR: polkit reads
#   only /usr/share/polkit-1/actions, whatever the prefix.
include(GNUInstallDirs)
set(VX5_POLKIT_ACTIONS_DIR /usr/share/polkit-1/actions CACHE PATH "Where polkit reads its actions")
set(VX5_INSTALL_BINDIR ${CMAKE_INSTALL_FULL_BINDIR})

install(TARGETS vx5 vx5-movie-frame RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(PROGRAMS ${VX5_CONVERTER_PATH} ${VX5_LAUNCHER_PATH} DESTINATION ${CMAKE_INSTALL_BINDIR})
# The program finds its resources only in <exe dir>/../share/vx5.
install(DIRECTORY ${CMAKE_BINARY_DIR}/share/vx5/ DESTINATION share/vx5)

configure_file(${PROJECT_SOURCE_DIR}/assets/desktop/vx5.desktop.in ${CMAKE_BINARY_DIR}/install/vx5.desktop @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/install/vx5.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/assets/pictures/gui/WindowAbout/Icon.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/64x64/apps RENAME vx5.png)

configure_file(${PROJECT_SOURCE_DIR}/tools/vx5-admin.policy.in ${CMAKE_BINARY_DIR}/install/org.vx5.vx5-admin.policy @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/install/org.vx5.vx5-admin.policy DESTINATION ${VX5_POLKIT_ACTIONS_DIR})
