# Install rules and the Debian package. The layout follows GNUInstallDirs with relative
# destinations, so the same rules serve `cmake --install --prefix`, DESTDIR and CPack:
#   bin/                          calvenor, calvenor-join
#   share/calvenor/               Samples/, x/ (skin), HAND-M.CUR, drag.ico (found through
#                                 ../share/calvenor beside the executable)
#   share/applications/           calvenor.desktop
#   share/metainfo/               example.velmora.calvenor.metainfo.xml
#   share/icons/hicolor/          calvenor.svg and PNGs from 16 to 256 px
#   share/man/man1/               calvenor.1.gz, calvenor-join.1.gz
#   share/bash-completion/completions/
#                                 calvenor, calvenor-join (one file, loaded under either name)
include(GNUInstallDirs)

set(CALVENOR_DATA_DIR ${CMAKE_INSTALL_DATADIR}/calvenor)
set(CALVENOR_ICON_SIZES 16 32 48 64 128 256)

install(TARGETS calvenor calvenor-join RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

install(DIRECTORY ${PROJECT_SOURCE_DIR}/Samples DESTINATION ${CALVENOR_DATA_DIR})
# The skin and the arrow pictures it names, which it finds beside itself.
install(FILES ${PROJECT_SOURCE_DIR}/resources/x/o.cjs ${PROJECT_SOURCE_DIR}/resources/x/up.png
              ${PROJECT_SOURCE_DIR}/resources/x/down.png ${PROJECT_SOURCE_DIR}/resources/x/left.png
              ${PROJECT_SOURCE_DIR}/resources/x/right.png
        DESTINATION ${CALVENOR_DATA_DIR}/x)
install(FILES ${PROJECT_SOURCE_DIR}/resources/HAND-M.CUR ${PROJECT_SOURCE_DIR}/resources/drag.ico
        DESTINATION ${CALVENOR_DATA_DIR})

# Bash completion for both programs: bash-completion loads a command's file by its name.
foreach(command calvenor calvenor-join)
  install(FILES ${PROJECT_SOURCE_DIR}/resources/completion/calvenor.bash
          DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME ${command})
endforeach()

install(FILES ${PROJECT_SOURCE_DIR}/packaging/calvenor.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/example.velmora.calvenor.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${PROJECT_SOURCE_DIR}/resources/icons/calvenor.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size IN LISTS CALVENOR_ICON_SIZES)
  install(FILES ${PROJECT_SOURCE_DIR}/resources/icons/hicolor/${size}x${size}/apps/calvenor.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()

# Manual pages: the version is filled in, and they are compressed as Debian ships them.
set(CALVENOR_MAN_PAGES)
foreach(page calvenor calvenor-join)
  set(source ${CMAKE_BINARY_DIR}/man/${page}.1)
  configure_file(${PROJECT_SOURCE_DIR}/man/${page}.1.in ${source} @ONLY)
  add_custom_command(OUTPUT ${source}.gz
                     COMMAND gzip -9nc ${source} > ${source}.gz
                     DEPENDS ${source}
                     COMMENT "Compressing the manual page ${page}(1)")
  list(APPEND CALVENOR_MAN_PAGES ${source}.gz)
endforeach()
add_custom_target(calvenor_man_pages ALL DEPENDS ${CALVENOR_MAN_PAGES})
install(FILES ${CALVENOR_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# `cpack -G DEB` in the build folder makes calvenor_<version>_<arch>.deb.
set(CPACK_PACKAGE_NAME calvenor)
set(CPACK_PACKAGE_VENDOR Velmora)
set(CPACK_PACKAGE_CONTACT "Velmora <support@velmora.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "join CSV or plain-text files into one")
set(CPACK_PACKAGE_DESCRIPTION
    "Calvenor joins several CSV or plain-text files into one joined.csv: vertically, every\n\
line of every file one after another, or horizontally, the files side by side with a\n\
separator. It is a desktop window and a command-line tool, calvenor-join, over the\n\
same engine.")
set(CPACK_PACKAGE_HOMEPAGE_URL https://velmora.example/calvenor)
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The window needs a platform plugin to open, which no library dependency brings in.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
include(CPack)
