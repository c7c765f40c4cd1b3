# One bounded fuzz run: cmake -DFUZZER=<binary> -DSEEDS=<dir> -DREGRESSIONS=<dir>
# -DWORK=<dir> -DSECONDS=<n> -DMAX_LEN=<n> -P run_fuzzer.cmake
#
# Fuzzes a fresh copy of the seed corpus in WORK/corpus, with the kept
# regression cases as a second, read-only corpus. The private directories of
# the runs go to WORK/tmp and a failing input to WORK/artifacts. The paths
# are absolute because the target changes its current directory.

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/tmp ${WORK}/artifacts)
file(COPY ${SEEDS}/ DESTINATION ${WORK}/corpus)
set(ENV{TMPDIR} ${WORK}/tmp)

# -close_fd_mask=3: the run's texts go to /dev/null; libFuzzer and the
# sanitizers keep reporting on a copy of the standard error stream.
execute_process(
  COMMAND ${FUZZER} -max_total_time=${SECONDS} -max_len=${MAX_LEN} -timeout=10
          -close_fd_mask=3 -print_final_stats=1 -artifact_prefix=${WORK}/artifacts/
          ${WORK}/corpus ${REGRESSIONS}
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${FUZZER} found a fault (status ${status}); "
                      "the input is in ${WORK}/artifacts")
endif()
