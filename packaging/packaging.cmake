# Install rules and the Debian package (CPack). Included from the top-level
# CMakeLists.txt once the three programs exist.

include(GNUInstallDirs)

set(LV_APP_ID org.lv4420.Panel)
set(LV_PKG_SRC ${CMAKE_CURRENT_LIST_DIR})
set(LV_PKG_OUT ${CMAKE_BINARY_DIR}/packaging)
set(LV_PKG_NAME lv4420)

install(TARGETS lv4420-panel lv4420-sim lv4420ctl lv4420-gateway
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

install(FILES ${LV_PKG_SRC}/${LV_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${LV_PKG_SRC}/${LV_APP_ID}.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
configure_file(${LV_PKG_SRC}/${LV_APP_ID}.metainfo.xml ${LV_PKG_OUT}/${LV_APP_ID}.metainfo.xml
               @ONLY)
install(FILES ${LV_PKG_OUT}/${LV_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${LV_PKG_SRC}/completion/lv4420ctl
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
# The gateway's service units (one device; one instance per device of a
# facility): installed, not enabled. The instance's example settings and the
# monitoring examples go with the documentation.
install(FILES ${LV_PKG_SRC}/systemd/lv4420-gateway.service
              ${LV_PKG_SRC}/systemd/lv4420-gateway@.service
        DESTINATION lib/systemd/system)
install(FILES ${LV_PKG_SRC}/monitoring/gateway.conf ${LV_PKG_SRC}/monitoring/lv4420-alerts.yml
              ${LV_PKG_SRC}/monitoring/prometheus-scrape.yml
        DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)

# Manual pages and the changelog carry the project's version and are
# installed compressed, as Debian expects.
find_program(LV_GZIP gzip REQUIRED)
set(LV_PKG_GZ)
set(LV_MAN_PAGES lv4420-panel lv4420-sim lv4420ctl lv4420-gateway)
foreach(page ${LV_MAN_PAGES})
  configure_file(${LV_PKG_SRC}/man/${page}.1 ${LV_PKG_OUT}/man/${page}.1 @ONLY)
  list(APPEND LV_PKG_GZ ${LV_PKG_OUT}/man/${page}.1)
endforeach()
configure_file(${LV_PKG_SRC}/changelog ${LV_PKG_OUT}/doc/changelog @ONLY)
list(APPEND LV_PKG_GZ ${LV_PKG_OUT}/doc/changelog)
set(LV_PKG_GZ_OUT)
foreach(file ${LV_PKG_GZ})
  add_custom_command(OUTPUT ${file}.gz
    COMMAND ${LV_GZIP} -9 -n -c ${file} > ${file}.gz
    DEPENDS ${file}
    VERBATIM)
  list(APPEND LV_PKG_GZ_OUT ${file}.gz)
endforeach()
add_custom_target(lvpackagedocs ALL DEPENDS ${LV_PKG_GZ_OUT})
foreach(page ${LV_MAN_PAGES})
  install(FILES ${LV_PKG_OUT}/man/${page}.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
install(FILES ${LV_PKG_OUT}/doc/changelog.gz ${LV_PKG_SRC}/copyright
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The Debian package.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${LV_PKG_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The LV4420 control panel team")
set(CPACK_PACKAGE_CONTACT "The LV4420 control panel team <panel@lv4420.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "control panel for LV4420 SDI multiviewers and switchers")
# The long description: CPack puts the summary first and indents these lines.
set(CPACK_PACKAGE_DESCRIPTION
    "lv4420-panel finds LV4420 devices (16-input SDI multiviewers and matrix
switchers) on the local network or a serial port, reads a device's whole
state, shows a live schematic of its screen layout and changes everything
the device offers: layouts, window sources, the switcher matrix, UMD labels,
audio meters, overlays, output format, network settings, lock and presets.

The package also holds lv4420ctl, a command-line controller for scripts,
lv4420-sim, a simulated device for demonstrations and tests, and
lv4420-gateway, a service that takes UMD labels and tally from the studio
over TSL UMD (v3.1, v5.0) and offers an HTTP/JSON API with a live event
feed.")
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Chinese texts need a CJK font; the panel still runs without one.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-wqy-zenhei")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
