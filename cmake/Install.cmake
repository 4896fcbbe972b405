# What `cmake --install` puts where: both programs, the desktop entry and the 256×256 icon it names.
include(GNUInstallDirs)
install(TARGETS kovalith kovalith-tui RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_SOURCE_DIR}/src/main/assets/kovalith.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/src/main/assets/kovalith.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps)
