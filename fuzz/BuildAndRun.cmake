# Configures and builds the fuzz project with clang, then runs each target
# over its cases.
# -DSOURCE=<fuzz folder> -DBINARY=<build folder> -DCLANGXX=<clang++>
# -DGENERATOR=<generator> -DCASES=<case folders joined by "|"> (configuration
# document readers) -DSETTINGS_CASES=<the same for the settings file reader>
# clang beside clang++ builds the project's few C programs.
string(REGEX REPLACE "\\+\\+$" "" clang "${CLANGXX}")
execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE} -B ${BINARY} -G "${GENERATOR}"
                        -DCMAKE_CXX_COMPILER=${CLANGXX} -DCMAKE_C_COMPILER=${clang} -DCMAKE_BUILD_TYPE=Debug
                RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "configuring the fuzz project with ${CLANGXX} failed")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BINARY} -j 2 RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "building the fuzz project failed")
endif()
foreach(run IN ITEMS "config_reader_fuzzer=${BINARY}=${CASES}"
                     "subset_reader_fuzzer=${BINARY}/subset=${CASES}"
                     "settings_file_fuzzer=${BINARY}/settings=${SETTINGS_CASES}")
  string(REPLACE "=" ";" run "${run}")
  list(GET run 0 fuzzer)
  list(GET run 1 work)
  list(GET run 2 cases)
  execute_process(COMMAND ${CMAKE_COMMAND} -DFUZZER=${BINARY}/${fuzzer} -DWORK=${work}
                          "-DCASES=${cases}" -P ${SOURCE}/RunCases.cmake
                  RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "the cases of ${fuzzer} failed")
  endif()
endforeach()
