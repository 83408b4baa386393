# make install (cmake --install <build> [--prefix P], DESTDIR honoured): the
# program as a desktop program, laid out as it finds its files at run time:
#   <prefix>/bin/vx5, VazArad, vx5-admin,  the program, the raw converter, the
#     vx5-movie-frame, vx5-raw-picture,    launcher, the movie and raw picture
#     vx5-recover                          helpers it runs from its folder, and
#                                          the recovery without a display
#   <prefix>/share/man/man1/vx5.1, vx5-recover.1  their manual pages
#   <prefix>/share/vx5/                    its resource folder (<exe dir>/../share/vx5):
#                                          VX5.OEM, lng/, help/
#                                          and the program's icons (icons/)
#   <prefix>/share/applications/vx5.desktop, <prefix>/share/icons/hicolor/NxN/apps/vx5.png
#                                          (N from 16 to 256)
#   <prefix>/lib/debug/<prefix>/bin/vx5.debug, vx5-movie-frame.debug  the programs' debug
#                                          information, split off the installed programs
#                                          (which carry a link to it), where gdb looks for it when
#                                          the prefix is /usr (else: set
#                                          debug-file-directory <prefix>/lib/debug);
#                                          VX5_INSTALL_DEBUG_INFO=OFF leaves it out
#   the polkit action of the launcher, in VX5_POLKIT_ACTIONS_DIR: polkit reads
#   only /usr/share/polkit-1/actions, whatever the prefix.
include(GNUInstallDirs)
set(VX5_POLKIT_ACTIONS_DIR /usr/share/polkit-1/actions CACHE PATH "Where polkit reads its actions")
set(VX5_INSTALL_BINDIR ${CMAKE_INSTALL_FULL_BINDIR})

option(VX5_INSTALL_DEBUG_INFO "make install keeps the programs' debug information in <prefix>/lib/debug" ON)

install(TARGETS vx5 vx5-movie-frame vx5-raw-picture vx5-recover RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/assets/man/vx5.1 ${PROJECT_SOURCE_DIR}/assets/man/vx5-recover.1
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# The build's programs carry their debug information (most of their size);
# the installed ones go without, split off into files of their own.
install(CODE "
  cmake_policy(SET CMP0012 NEW)
  set(debug_dir \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/lib/debug\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
  foreach(name vx5 vx5-movie-frame vx5-raw-picture vx5-recover)
    set(program \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/\${name}\")
    if(${VX5_INSTALL_DEBUG_INFO})
      file(MAKE_DIRECTORY \"\${debug_dir}\")
      execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --only-keep-debug --compress-debug-sections
                              \"\${program}\" \"\${debug_dir}/\${name}.debug\" COMMAND_ERROR_IS_FATAL ANY)
      execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --strip-debug --strip-unneeded
                              \"--add-gnu-debuglink=\${debug_dir}/\${name}.debug\" \"\${program}\" COMMAND_ERROR_IS_FATAL ANY)
      message(STATUS \"Split off: \${debug_dir}/\${name}.debug\")
    else()
      execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-unneeded \"\${program}\" COMMAND_ERROR_IS_FATAL ANY)
    endif()
  endforeach()
")
install(PROGRAMS ${VX5_CONVERTER_PATH} ${VX5_LAUNCHER_PATH} DESTINATION ${CMAKE_INSTALL_BINDIR})
# The program finds its resources only in <exe dir>/../share/vx5.
install(DIRECTORY ${CMAKE_BINARY_DIR}/share/vx5/ DESTINATION share/vx5)

configure_file(${PROJECT_SOURCE_DIR}/assets/desktop/vx5.desktop.in ${CMAKE_BINARY_DIR}/install/vx5.desktop @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/install/vx5.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
foreach(size ${VX5_ICON_SIZES})
  install(FILES ${PROJECT_SOURCE_DIR}/assets/icons/vx5-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME vx5.png)
endforeach()

configure_file(${PROJECT_SOURCE_DIR}/tools/vx5-admin.policy.in ${CMAKE_BINARY_DIR}/install/org.vx5.vx5-admin.policy @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/install/org.vx5.vx5-admin.policy DESTINATION ${VX5_POLKIT_ACTIONS_DIR})
