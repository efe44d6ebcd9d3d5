# Helpers shared by every library folder: one library target from src/,
# one GoogleTest executable from tests/, registered with CTest.

# Where things go, in the build tree and in an install alike: the programs in
# bin/, their shared libraries in lib/quorvane/, and our stand-in vendor
# libraries apart in lib/quorvane/standin/, which the loader searches last;
# the user guide the help commands open in share/quorvane/help/, what the
# demo command needs besides the programs in share/quorvane/demo/, the
# manual pages in share/man/man1/, the README (with the pictures it shows),
# copyright and changes in share/doc/quorvane/, and the description of the
# monitor's D-Bus interface where D-Bus tools look for it.
set(QV_PROGRAM_DIR bin)
set(QV_LIBRARY_DIR lib/quorvane)
set(QV_STANDIN_DIR ${QV_LIBRARY_DIR}/standin)
set(QV_HELP_DIR share/quorvane/help)
set(QV_DEMO_DIR share/quorvane/demo)
set(QV_MAN_DIR share/man/man1)
set(QV_DOC_DIR share/doc/quorvane)
set(QV_DBUS_INTERFACE_DIR share/dbus-1/interfaces)

# qv_library(<name> [SHARED|STATIC] LINK <libs...>)
function(qv_library name)
  cmake_parse_arguments(QV "SHARED;STATIC;INTERFACE" "" "LINK;PUBLIC_DEFS" ${ARGN})
  if(QV_INTERFACE)
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_CURRENT_SOURCE_DIR}/include)
    target_link_libraries(${name} INTERFACE ${QV_LINK})
    return()
  endif()
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/src/*.cpp)
  if(QV_STATIC)
    add_library(${name} STATIC ${sources})
  else()
    add_library(${name} SHARED ${sources})
  endif()
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include
                                     PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${QV_LINK})
  if(QV_PUBLIC_DEFS)
    target_compile_definitions(${name} PUBLIC ${QV_PUBLIC_DEFS})
  endif()
endfunction()

# qv_tests(<name> [BUS] [DESKTOP] LINK <libs...>): every tests/*.cpp of the
# folder in one executable. BUS: each test runs on a session bus of its own
# (dbus-run-session). DESKTOP: the folder's tests/desktop/*.cpp instead, each
# test on a desktop of its own (testing/desktop-run: a virtual display with a
# window manager, qvtest/Desktop.h); the folder's other executable leaves
# them out.
function(qv_tests name)
  if(NOT QV_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(QV "BUS;DESKTOP" "" "LINK;ENV" ${ARGN})
  if(QV_DESKTOP)
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/desktop/*.cpp)
  else()
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
    list(FILTER sources EXCLUDE REGEX "/tests/desktop/")
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${QV_LINK} GTest::gtest GTest::gtest_main GTest::gmock)
  target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests ${CMAKE_SOURCE_DIR}/testing/include)
  target_compile_definitions(${name} PRIVATE
    QV_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    QV_TESTDATA_DIR="${CMAKE_SOURCE_DIR}/testing/data"
    QV_BINARY_DIR="${CMAKE_BINARY_DIR}")
  set(emulator "")
  if(QV_BUS)
    # Discovery and every test case go through it, so no test meets the
    # user's session bus or another test's names.
    find_program(QV_DBUS_RUN_SESSION dbus-run-session REQUIRED)
    list(APPEND emulator ${QV_DBUS_RUN_SESSION} --)
  endif()
  if(QV_DESKTOP)
    # The captions the window manager shows are read from the X server.
    find_package(X11 REQUIRED)
    target_link_libraries(${name} PRIVATE X11::xcb)
    list(APPEND emulator ${CMAKE_SOURCE_DIR}/testing/desktop-run)
  endif()
  if(emulator)
    set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR "${emulator}")
  endif()
  # LeakSanitizer skips what system libraries keep for the process's life.
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;${QV_ENV}"
               ENVIRONMENT_MODIFICATION "LSAN_OPTIONS=set:suppressions=${CMAKE_SOURCE_DIR}/testing/lsan.supp"
               TIMEOUT 300)
endfunction()
