# The floors check, run on a small tree with one include planted up a floor: it must fail and
# name that include, and only that one.
execute_process(COMMAND ${CMAKE_COMMAND} -DSRC_DIR=${FIXTURE_DIR} -P ${CHECK}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(rc EQUAL 0)
  message(FATAL_ERROR "the floors check passed a store header including the view:\n${out}")
endif()
if(NOT out MATCHES "1 include\\(s\\) run up a floor")
  message(FATAL_ERROR "the floors check did not count exactly one wrong include:\n${out}")
endif()
if(NOT out MATCHES "store/planted.h includes view/planted.h \\(store may not reach view\\)")
  message(FATAL_ERROR "the floors check did not name the planted include:\n${out}")
endif()
