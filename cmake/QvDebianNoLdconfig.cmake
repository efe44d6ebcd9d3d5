# Run by cpack once it has made the Debian package (CPACK_POST_BUILD_SCRIPTS).
# CPack gives a package with shared libraries in a folder below /usr/lib a
# postinst and a postrm that only run ldconfig. Ours are private to the
# package (lib/quorvane, found through the programs' run path, never through
# the loader's cache), so the package is made again without those scripts;
# should either do anything more, the packaging fails rather than lose it.
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(NOT package MATCHES "\\.deb$")
    continue()
  endif()
  set(tree ${package}.tree)
  file(REMOVE_RECURSE ${tree})
  execute_process(COMMAND dpkg-deb --raw-extract ${package} ${tree} COMMAND_ERROR_IS_FATAL ANY)
  foreach(script postinst postrm)
    set(path ${tree}/DEBIAN/${script})
    if(NOT EXISTS ${path})
      continue()
    endif()
    file(READ ${path} text)
    string(REGEX REPLACE "[ \t\n]+" " " words "${text}")
    if(NOT words MATCHES "^#!/bin/sh set -e if \\[ \"\\$1\" = \"(configure|remove)\" \\]; then ldconfig fi ?$")
      message(FATAL_ERROR "The ${script} of ${package} does more than run ldconfig:\n${text}")
    endif()
    file(REMOVE ${path})
  endforeach()
  # Compressed as CPack compressed it (its default: gzip).
  set(compression gzip)
  if(CPACK_DEBIAN_COMPRESSION_TYPE MATCHES "^(xz|zstd|none)$")
    set(compression ${CPACK_DEBIAN_COMPRESSION_TYPE})
  endif()
  execute_process(COMMAND dpkg-deb --root-owner-group -Z${compression} --build ${tree} ${package} OUTPUT_QUIET
                  COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE_RECURSE ${tree})
endforeach()
