# Configures, builds and runs the small project in unity_guard/: its sources would not compile,
# or would compute the wrong values, if they met in one batch.
file(REMOVE_RECURSE ${WORK_DIR})
execute_process(COMMAND ${CMAKE_COMMAND} -S ${PROJECT_DIR} -B ${WORK_DIR} -G ${GENERATOR}
                        -DCMAKE_CXX_COMPILER=${CXX} -DCMAKE_BUILD_TYPE=RelWithDebInfo
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(rc)
  message(FATAL_ERROR "configuring the project failed:\n${out}")
endif()
file(GLOB batches ${WORK_DIR}/CMakeFiles/guarded.dir/Unity/unity_*.cxx)
if(NOT batches)
  message(FATAL_ERROR "the project was not built in unity batches")
endif()
# Which batch each source went to (none: compiled on its own).
set(listing)
foreach(batch IN LISTS batches)
  file(READ ${batch} text)
  get_filename_component(name ${batch} NAME)
  string(APPEND listing "${name}:\n${text}\n")
  foreach(src IN ITEMS a b c d e f g h i j)
    if(text MATCHES "/${src}\\.cpp\"")
      if(DEFINED batch_of_${src})
        message(FATAL_ERROR "${src}.cpp is in two batches:\n${listing}")
      endif()
      set(batch_of_${src} ${name})
    endif()
  endforeach()
endforeach()
# e.cpp opens a namespace for the rest of its file: alone. Every other source is batched, but
# never beside a source it shares a name with (a and b: a helper each; c and d: d's own
# constant under the name that shared.h, which c includes, gives everyone; g and h: one
# constant that two headers define, each source including one of them; i and j: j's own
# constant under the name that a header below tools/ gives i).
if(DEFINED batch_of_e)
  message(FATAL_ERROR "e.cpp was batched although it opens a namespace:\n${listing}")
endif()
foreach(src IN ITEMS a b c d f g h i j)
  if(NOT DEFINED batch_of_${src})
    message(FATAL_ERROR "${src}.cpp should be batched:\n${listing}")
  endif()
endforeach()
foreach(pair IN ITEMS a:b c:d g:h i:j)
  string(REPLACE ":" ";" pair ${pair})
  list(GET pair 0 one)
  list(GET pair 1 two)
  if(batch_of_${one} STREQUAL batch_of_${two})
    message(FATAL_ERROR "${one}.cpp and ${two}.cpp share a name but were batched together:\n${listing}")
  endif()
endforeach()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${WORK_DIR}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(rc)
  message(FATAL_ERROR "building the project failed:\n${out}")
endif()
execute_process(COMMAND ${WORK_DIR}/guarded RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "a source used a neighbour's definition (exit ${rc}):\n${out}")
endif()
