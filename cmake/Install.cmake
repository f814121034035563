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
#   share/doc/calvenor/           copyright, changelog.gz
#   share/lintian/overrides/      calvenor
include(GNUInstallDirs)

set(CALVENOR_DATA_DIR ${CMAKE_INSTALL_DATADIR}/calvenor)
set(CALVENOR_ICON_SIZES 16 32 48 64 128 256)

install(TARGETS calvenor calvenor-join RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# A stripped install (`cmake --install --strip`, and CPack's package) also drops the sections
# that only tell which compiler was used, as Debian's dh_strip does.
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP)
    foreach(program calvenor calvenor-join)
      execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
                              --strip-unneeded
                              \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/\${program}\"
                      COMMAND_ERROR_IS_FATAL ANY)
    endforeach()
  endif()")

install(DIRECTORY ${PROJECT_SOURCE_DIR}/Samples DESTINATION ${CALVENOR_DATA_DIR})
# The skin, the arrow pictures it finds beside itself, and the pointers, each in its folder.
foreach(file IN LISTS CALVENOR_SKIN_FILES)
  get_filename_component(folder ${file} DIRECTORY)
  install(FILES ${PROJECT_SOURCE_DIR}/resources/${file} DESTINATION ${CALVENOR_DATA_DIR}/${folder})
endforeach()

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

# Manual pages. The build writes calvenor(1)'s KEYS section from the window's own list of
# shortcuts (the list its Help box shows); the pages are completed at install time with the
# version, the build date (SOURCE_DATE_EPOCH when set) and the folders of the actual install
# prefix, then compressed as Debian ships them.
add_executable(calvenor_keys_section ${PROJECT_SOURCE_DIR}/man/KeysSection.cpp)
target_link_libraries(calvenor_keys_section PRIVATE calvenor_app_lib calvenor_warnings)
set_target_properties(calvenor_keys_section PROPERTIES RUNTIME_OUTPUT_DIRECTORY
                                                       ${CMAKE_BINARY_DIR}/man)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/man/keys.roff
                   COMMAND calvenor_keys_section > ${CMAKE_BINARY_DIR}/man/keys.roff
                   DEPENDS calvenor_keys_section
                   COMMENT "Writing the KEYS section of calvenor(1)")
add_custom_target(calvenor_man_pages ALL DEPENDS ${CMAKE_BINARY_DIR}/man/keys.roff)
string(TIMESTAMP CALVENOR_MAN_DATE "%B %Y" UTC)
install(CODE "
  foreach(page calvenor calvenor-join)
    execute_process(
      COMMAND \"${CMAKE_COMMAND}\" -DPAGE=${PROJECT_SOURCE_DIR}/man/\${page}.1.in
              -DOUTPUT=${CMAKE_BINARY_DIR}/man/install/\${page}.1
              -DKEYS=${CMAKE_BINARY_DIR}/man/keys.roff
              -DVERSION=${PROJECT_VERSION} \"-DDATE=${CALVENOR_MAN_DATE}\"
              -DDATADIR=\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}
              -P ${PROJECT_SOURCE_DIR}/cmake/ManPage.cmake
      COMMAND_ERROR_IS_FATAL ANY)
    file(INSTALL ${CMAKE_BINARY_DIR}/man/install/\${page}.1.gz
         DESTINATION \${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_MANDIR}/man1)
  endforeach()")

# What Debian asks of every package: the copyright and licence in the machine-readable format,
# the changelog (compressed at build time), and the lintian overrides, each with its reason.
set(CALVENOR_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/calvenor)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/changelog.gz
                   COMMAND gzip -9nc ${PROJECT_SOURCE_DIR}/packaging/debian/changelog >
                           ${CMAKE_BINARY_DIR}/changelog.gz
                   DEPENDS ${PROJECT_SOURCE_DIR}/packaging/debian/changelog
                   COMMENT "Compressing the changelog")
add_custom_target(calvenor_changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/changelog.gz)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/debian/copyright ${CMAKE_BINARY_DIR}/changelog.gz
        DESTINATION ${CALVENOR_DOC_DIR})
install(FILES ${PROJECT_SOURCE_DIR}/packaging/debian/lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME calvenor)

# `cpack -G DEB` in the build folder makes calvenor_<version>_<arch>.deb.
set(CPACK_PACKAGE_NAME calvenor)
set(CPACK_PACKAGE_VENDOR Velmora)
set(CPACK_PACKAGE_CONTACT "Velmora <support@velmora.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "join CSV or plain-text files into one")
set(CPACK_PACKAGE_DESCRIPTION
    "Calvenor joins several CSV or plain-text files into one joined.csv:\n\
vertically, every line of every file one after another, or horizontally, the\n\
files side by side with a separator. It is a desktop window and a command-line\n\
tool, calvenor-join, over the same engine.")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The window needs a platform plugin to open, which no library dependency brings in.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
include(CPack)
