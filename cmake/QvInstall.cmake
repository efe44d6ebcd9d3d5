# The install (cmake --install <build> --prefix P) and the Debian package
# (cpack -G DEB in the build folder). Under P: the four programs in bin/; the
# shared libraries they link in lib/quorvane/, found through the run path
# ($ORIGIN/../lib/quorvane for the programs, $ORIGIN for the libraries); the
# stand-in vendor libraries in lib/quorvane/standin/ (installed by
# qv_vendor_standin); in share/ the desktop entries, the document types and
# the icon.

if(NOT QV_BUILD_GUI)
  return()
endif()

set(qv_programs QVMonitor QVViewer QVParser QVSettings)
set(qv_shared_libraries plintho orvikhal orvikhal_ui orvikcore)
foreach(library IN LISTS qv_shared_libraries)
  if(TARGET ${library})
    set_target_properties(${library} PROPERTIES INSTALL_RPATH "$ORIGIN")
    install(TARGETS ${library} LIBRARY DESTINATION ${QV_LIBRARY_DIR})
  endif()
endforeach()
install(TARGETS ${qv_programs} RUNTIME DESTINATION ${QV_PROGRAM_DIR})

set(resources ${PROJECT_SOURCE_DIR}/resources)
install(FILES ${resources}/QVMonitor.desktop ${resources}/QVViewer.desktop ${resources}/QVParser.desktop
              ${resources}/QVSettings.desktop
        DESTINATION share/applications)
install(FILES ${resources}/quorvane-monitor.xml ${resources}/quorvane-viewer.xml DESTINATION share/mime/packages)
install(FILES ${resources}/quorvane.svg DESTINATION share/icons/hicolor/scalable/apps)

if(QV_BUILD_TESTS)
  # Installs into a temporary prefix and starts every program from there.
  add_test(NAME install_run
           COMMAND ${PROJECT_SOURCE_DIR}/scripts/tests/install-test ${CMAKE_BINARY_DIR} ${CMAKE_COMMAND} ${qv_programs})
  set_tests_properties(install_run PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
    ENVIRONMENT_MODIFICATION "LSAN_OPTIONS=set:suppressions=${PROJECT_SOURCE_DIR}/testing/lsan.supp"
    TIMEOUT 300)
endif()

# ---- Debian package ----
set(CPACK_PACKAGE_NAME quorvane)
set(CPACK_PACKAGE_VENDOR Orvik)
# The suite's version, without a packaging revision: the package is made
# here, from the project itself.
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Orvik Quorvane developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Multi-channel temperature measuring suite: monitor, log viewer and tools")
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
# What is loaded without being linked: Qt's display plugins (the SVG support
# is linked), the session bus the live values are served on, the alarms'
# sounds.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "dbus-daemon, sound-theme-freedesktop, libcanberra-pulse")
include(CPack)
