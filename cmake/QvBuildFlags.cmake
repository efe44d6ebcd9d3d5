# The compile and link flags every target of the suite gets (the top
# CMakeLists.txt includes this; testing/hardening builds a probe with it):
# the warnings, the sanitizers of QV_SANITIZE, and the hardening Debian gives
# its packages (dpkg-buildflags with hardening=+all):
#  - the stack protector and format strings checked;
#  - full RELRO: the dynamic relocations made read-only once all of them are
#    bound at start (-z relro -z now);
#  - in an optimised build without sanitizers, the C library's checked
#    variants of its buffer functions (_FORTIFY_SOURCE=2): they need the
#    optimiser (the C library warns without it) and would hide faults from
#    the sanitizers (the libFuzzer targets' among them). QV_FORTIFY tells whether the build has them.
# The programs and libraries are position independent already
# (CMAKE_POSITION_INDEPENDENT_CODE, the compiler's default PIE).
add_compile_options(-Wall -Wextra)
if(QV_SANITIZE)
  add_compile_options(-fsanitize=${QV_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${QV_SANITIZE})
endif()

add_compile_options(-fstack-protector-strong -Wformat -Werror=format-security)
add_link_options(LINKER:-z,relro LINKER:-z,now)
string(TOUPPER "${CMAKE_BUILD_TYPE}" qv_build_type)
if(NOT QV_SANITIZE AND NOT QV_BUILD_FUZZ AND qv_build_type MATCHES "^(RELEASE|RELWITHDEBINFO|MINSIZEREL)$")
  set(QV_FORTIFY ON)
  # In place of a level the compiler may set of its own.
  add_compile_options(-U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=2)
else()
  set(QV_FORTIFY OFF)
endif()
