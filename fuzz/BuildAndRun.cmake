# Configures and builds the fuzz project with clang, then runs its cases.
# -DSOURCE=<fuzz folder> -DBINARY=<build folder> -DCLANGXX=<clang++>
# -DGENERATOR=<generator> -DCASES=<case folders joined by "|">
execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE} -B ${BINARY} -G "${GENERATOR}"
                        -DCMAKE_CXX_COMPILER=${CLANGXX} -DCMAKE_BUILD_TYPE=Debug
                RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "configuring the fuzz project with ${CLANGXX} failed")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BINARY} -j 2 RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "building the fuzz project failed")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -DFUZZER=${BINARY}/config_reader_fuzzer -DWORK=${BINARY}
                        "-DCASES=${CASES}" -P ${SOURCE}/RunCases.cmake
                RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the fuzz cases failed")
endif()
