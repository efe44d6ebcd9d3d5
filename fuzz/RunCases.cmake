# Runs the fuzzer over every stored case once, then a short, seeded mutation
# run from the corpus into a scratch folder (never into the source tree).
# -DFUZZER=<binary> -DWORK=<scratch folder> -DCASES=<case folders joined by "|">
file(MAKE_DIRECTORY ${WORK})
string(REPLACE "|" ";" CASES "${CASES}")
set(files)
foreach(dir IN LISTS CASES)
  file(GLOB found LIST_DIRECTORIES false ${dir}/*)
  list(FILTER found EXCLUDE REGEX "README")
  list(APPEND files ${found})
endforeach()
execute_process(COMMAND ${FUZZER} -artifact_prefix=${WORK}/ ${files} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "a stored case fails (${rc})")
endif()

file(REMOVE_RECURSE ${WORK}/scratch-corpus)
file(MAKE_DIRECTORY ${WORK}/scratch-corpus)
list(GET CASES 0 corpus)
execute_process(COMMAND ${FUZZER} -seed=1 -runs=30000 -max_len=4096 -rss_limit_mb=1024
                        -artifact_prefix=${WORK}/ ${WORK}/scratch-corpus ${corpus}
                RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the seeded fuzz run found a failure (${rc}); see the artifact in ${WORK}")
endif()
