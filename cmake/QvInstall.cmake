# The install (cmake --install <build> --prefix P) and the Debian package
# (cpack -G DEB in the build folder). Under P: the four programs, the
# monitor's administrator version QVMonitorAdmin, qvdemo and the demo command
# quorvane-demo in bin/; the shared libraries they link in
# lib/quorvane/, found through the run path ($ORIGIN/../lib/quorvane for the
# programs, $ORIGIN for the libraries), and beside them qvstart, which starts
# the programs they start; the stand-in vendor libraries in
# lib/quorvane/standin/ (installed by qv_vendor_standin); in share/ the
# desktop entries (the demo's among them), the document types, the icon, the
# user guide, the demo's scenario, the manual pages, the README with its
# pictures, copyright and changes, the D-Bus interface description (the
# folders of QvTargets.cmake) and lintian's overrides.

if(NOT QV_BUILD_GUI)
  return()
endif()

set(qv_programs QVMonitor QVMonitorAdmin QVViewer QVParser QVSettings)
set(qv_shared_libraries plintho orvikhal orvikhal_ui orvikcore)
foreach(library IN LISTS qv_shared_libraries)
  if(TARGET ${library})
    set_target_properties(${library} PROPERTIES INSTALL_RPATH "$ORIGIN")
    install(TARGETS ${library} LIBRARY DESTINATION ${QV_LIBRARY_DIR})
  endif()
endforeach()
install(TARGETS ${qv_programs} qvdemo RUNTIME DESTINATION ${QV_PROGRAM_DIR})
# What plintho starts every program through, beside the library as in the
# build tree; it links nothing of ours.
set_target_properties(qvstart PROPERTIES INSTALL_RPATH "")
install(TARGETS qvstart RUNTIME DESTINATION ${QV_LIBRARY_DIR})
install(PROGRAMS ${PROJECT_SOURCE_DIR}/monitor/demo/quorvane-demo DESTINATION ${QV_PROGRAM_DIR})
install(FILES ${PROJECT_SOURCE_DIR}/monitor/demo/demo.scenario DESTINATION ${QV_DEMO_DIR})
# As docs/ laid them out in the build tree.
install(DIRECTORY ${CMAKE_BINARY_DIR}/${QV_HELP_DIR}/ DESTINATION ${QV_HELP_DIR})
install(DIRECTORY ${CMAKE_BINARY_DIR}/${QV_MAN_DIR}/ DESTINATION ${QV_MAN_DIR} FILES_MATCHING PATTERN "*.gz")
install(FILES ${CMAKE_BINARY_DIR}/${QV_DOC_DIR}/changelog.gz ${PROJECT_SOURCE_DIR}/README.md
              ${PROJECT_SOURCE_DIR}/docs/copyright
        DESTINATION ${QV_DOC_DIR})
# The pictures the README shows, where its links (docs/NAME.png) lead.
file(GLOB readme_pictures ${PROJECT_SOURCE_DIR}/docs/*.png)
install(FILES ${readme_pictures} DESTINATION ${QV_DOC_DIR}/docs)
# The monitor's live values on the session bus, described for D-Bus tools.
install(FILES ${PROJECT_SOURCE_DIR}/monitor/dde/org.orvik.Quorvane.DDE.xml DESTINATION ${QV_DBUS_INTERFACE_DIR})

set(resources ${PROJECT_SOURCE_DIR}/resources)
install(FILES ${resources}/QVMonitor.desktop ${resources}/QVMonitorAdmin.desktop ${resources}/QVViewer.desktop
              ${resources}/QVParser.desktop ${resources}/QVSettings.desktop ${resources}/quorvane-demo.desktop
        DESTINATION share/applications)
install(FILES ${resources}/quorvane-monitor.xml ${resources}/quorvane-viewer.xml DESTINATION share/mime/packages)
install(FILES ${resources}/quorvane.svg DESTINATION share/icons/hicolor/scalable/apps)
# What lintian guesses wrongly of the package, each with its reason.
install(FILES ${resources}/lintian-overrides DESTINATION share/lintian/overrides RENAME quorvane)

if(QV_BUILD_TESTS)
  # Installs into a temporary prefix and starts every program from there,
  # and the monitor on the demo.
  add_test(NAME install_run
           COMMAND ${PROJECT_SOURCE_DIR}/scripts/tests/install-test ${CMAKE_BINARY_DIR} ${CMAKE_COMMAND} ${qv_programs})
  # Makes the Debian package and checks what Debian asks of it, the
  # hardening of this build (QvBuildFlags.cmake) among it.
  add_test(NAME package_contents
           COMMAND ${PROJECT_SOURCE_DIR}/scripts/tests/package-test ${CMAKE_BINARY_DIR} ${CMAKE_CPACK_COMMAND}
                   ${QV_FORTIFY})
  set_tests_properties(install_run PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
    ENVIRONMENT_MODIFICATION "LSAN_OPTIONS=set:suppressions=${PROJECT_SOURCE_DIR}/testing/lsan.supp")
  # Both install the build (the package into its staging folder).
  set_tests_properties(install_run package_contents PROPERTIES TIMEOUT 300 RESOURCE_LOCK qv_install)
endif()

# ---- Debian package ----
set(CPACK_PACKAGE_NAME quorvane)
set(CPACK_PACKAGE_VENDOR Orvik)
# The suite's version, without a packaging revision: the package is made
# here, from the project itself (its changes are docs/changelog).
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Orvik Quorvane team <quorvane@orvik.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Multi-channel temperature measuring suite: monitor, log viewer and tools")
# Lines of at most 80 characters, as Debian wants them.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
       "The PC software of a multi-channel temperature measuring instrument."
       "QVMonitor scans the probes through the converters' vendor libraries,"
       "shows their values live in reports and charts, logs them into SQLite"
       "databases, raises alarms and serves the values to other programs."
       "QVViewer plots and exports the logs, QVParser derives reduced"
       "configuration documents and QVSettings edits the shared settings."
       "QVMonitorAdmin, the monitor's administrator version, also makes and"
       "edits the configuration documents of the user's own converters."
       "Stand-in libraries simulate the converters without hardware:"
       "quorvane-demo starts the monitor on a demonstration that needs none.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# Stripped as a Debian package's programs are; the build keeps the symbols.
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
# The Debian packages of the libraries the programs and libraries link,
# found by dpkg-shlibdeps; our own libraries are private to the package.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# dpkg-shlibdeps runs in the staging folder: the private folder as staged.
string(REGEX REPLACE "^/" "" staged_prefix "${CPACK_PACKAGING_INSTALL_PREFIX}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${staged_prefix}/${QV_LIBRARY_DIR})
# What is loaded or started without being linked: Qt's display plugins (the
# SVG support is linked) and dbus-daemon, which quorvane-demo starts when
# there is no session bus; recommended: the alarms' sounds and what
# opens the user guide in the desktop's browser.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, dbus-daemon")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "sound-theme-freedesktop, libcanberra-pulse, xdg-utils")
# No ldconfig for the private libraries.
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/QvDebianNoLdconfig.cmake)
include(CPack)
