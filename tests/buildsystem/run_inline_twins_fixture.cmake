# The check for functions defined both inline and out of line, run on a small set of units
# compiled as the normal build compiles (optimised, so the inline half leaves no symbol): it
# must fail and name the planted pair, and nothing else. Compiled as a Release build compiles
# (no debug information), units without a twin cannot be told clean: the check answers 77 (the
# test's skip code) with that reason, never a failure.
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
foreach(unit IN ITEMS tool pitch quiet)
  execute_process(COMMAND ${CXX} -std=c++20 -O2 -g -g1 -c ${FIXTURE_DIR}/${unit}.cpp -o ${WORK_DIR}/${unit}.o
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(rc)
    message(FATAL_ERROR "compiling ${unit}.cpp failed:\n${out}")
  endif()
endforeach()
execute_process(COMMAND sh ${CHECK} ${WORK_DIR} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(rc EQUAL 0)
  message(FATAL_ERROR "the check passed a function defined inline and out of line:\n${out}")
endif()
if(NOT out MATCHES "1 function\\(s\\) defined both inline and out of line")
  message(FATAL_ERROR "the check did not count exactly one function:\n${out}")
endif()
if(NOT out MATCHES "planted::AccidentalCode\\(int\\): out of line in [^\n]*pitch\\.o; inline in [^\n]*tool\\.o")
  message(FATAL_ERROR "the check did not name the planted pair:\n${out}")
endif()
# Without the out-of-line half the same units pass.
file(REMOVE ${WORK_DIR}/pitch.o)
execute_process(COMMAND sh ${CHECK} ${WORK_DIR} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the check failed on units without a twin:\n${out}")
endif()
# Units without a twin and without debug information, as a Release build compiles them.
file(MAKE_DIRECTORY ${WORK_DIR}/release)
foreach(unit IN ITEMS tool quiet)
  execute_process(COMMAND ${CXX} -std=c++20 -O3 -DNDEBUG -c ${FIXTURE_DIR}/${unit}.cpp -o ${WORK_DIR}/release/${unit}.o
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(rc)
    message(FATAL_ERROR "compiling ${unit}.cpp without debug information failed:\n${out}")
  endif()
endforeach()
execute_process(COMMAND sh ${CHECK} ${WORK_DIR}/release RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 77)
  message(FATAL_ERROR "without debug information the check answered ${rc}, not the skip code 77:\n${out}")
endif()
if(NOT out MATCHES "no inline function in the debug information: build with -g")
  message(FATAL_ERROR "the check did not say why it cannot look:\n${out}")
endif()
