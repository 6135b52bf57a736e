# Helpers shared by every module, test, benchmark and fuzz target.

# A dangling else is an error: a gtest EXPECT macro under an unbraced if hides one, and the
# warning alone came back after every clean-up.
set(VUVOZE_WARNINGS -Wall -Wextra -Werror=dangling-else)

# vuvoze_module(<target> SOURCES ... [DEPS ...] [PRIVATE_DEPS ...] [ENGINE])
# One static library per module. An ENGINE module may not link Qt Widgets: the build
# fails if one of its dependencies brings them in, so the line between engines and the
# user interface cannot erode by accident.
function(vuvoze_module target)
  cmake_parse_arguments(M "ENGINE" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${target} STATIC ${M_SOURCES})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_compile_options(${target} PRIVATE ${VUVOZE_WARNINGS})
  target_link_libraries(${target} PUBLIC ${M_DEPS} PRIVATE ${M_PRIVATE_DEPS})
  if(M_ENGINE)
    vuvoze_use_pch(${target} engine)
  else()
    vuvoze_use_pch(${target} gui)
  endif()
  if(M_ENGINE)
    set_property(TARGET ${target} PROPERTY VUVOZE_ENGINE ON)
    set_property(GLOBAL APPEND PROPERTY VUVOZE_ENGINE_TARGETS ${target})
  endif()
endfunction()

# A library that an engine may not reach through any chain of dependencies.
set(VUVOZE_WIDGET_LIBRARIES "Widgets|PrintSupport|vuvoze_platform_gui")

# Fails when an ENGINE module reaches Qt Widgets through its dependencies, directly or through
# the modules it links (checked once every target is defined, at the end of configuration).
function(vuvoze_check_engines)
  get_property(engines GLOBAL PROPERTY VUVOZE_ENGINE_TARGETS)
  foreach(engine IN LISTS engines)
    set(seen)
    set(queue "${engine}")
    set(chain_${engine} "${engine}")
    while(queue)
      list(POP_FRONT queue current)
      set(deps)
      if(TARGET ${current})
        get_target_property(type ${current} TYPE)
        get_target_property(aliased ${current} ALIASED_TARGET)
        if(aliased)
          list(APPEND deps ${aliased})
        endif()
        if(NOT type STREQUAL "INTERFACE_LIBRARY")
          get_target_property(direct ${current} LINK_LIBRARIES)
          if(direct)
            list(APPEND deps ${direct})
          endif()
        endif()
        get_target_property(iface ${current} INTERFACE_LINK_LIBRARIES)
        if(iface)
          list(APPEND deps ${iface})
        endif()
      endif()
      foreach(dep IN LISTS deps)
        # $<LINK_ONLY:x> marks the private dependencies of a static library.
        string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" dep "${dep}")
        if(dep MATCHES "^\\$<" OR dep IN_LIST seen)
          continue()
        endif()
        list(APPEND seen ${dep})
        set(chain_${dep} "${chain_${current}} -> ${dep}")
        if(dep MATCHES "${VUVOZE_WIDGET_LIBRARIES}")
          message(FATAL_ERROR "engine module ${engine} must not link ${dep} (${chain_${dep}})")
        endif()
        list(APPEND queue ${dep})
      endforeach()
    endwhile()
  endforeach()
endfunction()

# vuvoze_test(<module> SOURCES ... DEPS ... [GUI])
# One test executable per module, test_<module>, whose tests carry the CTest label <module>.
# GUI tests get a QApplication on the offscreen platform from the shared main.
# A test's time limit in seconds: a guard against hangs. The sanitizers' build runs about six
# times slower (more on a loaded machine), so its limit is scaled there and only there.
if(VUVOZE_SANITIZE)
  set(VUVOZE_TEST_TIMEOUT 1800)
else()
  set(VUVOZE_TEST_TIMEOUT 300)
endif()

function(vuvoze_test module)
  cmake_parse_arguments(T "GUI" "" "SOURCES;DEPS" ${ARGN})
  set(exe test_${module})
  add_executable(${exe} ${T_SOURCES})
  target_compile_options(${exe} PRIVATE ${VUVOZE_WARNINGS})
  target_include_directories(${exe} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  if(T_GUI)
    target_link_libraries(${exe} PRIVATE vuvoze_test_main_gui)
  else()
    target_link_libraries(${exe} PRIVATE vuvoze_test_main)
  endif()
  target_link_libraries(${exe} PRIVATE ${T_DEPS} GTest::gtest GTest::gmock)
  vuvoze_use_pch(${exe} test)
  # Each executable gets folders of its own; the shared main narrows them further to one
  # fresh folder per process, so tests never meet the user's settings or each other's.
  set(envroot ${CMAKE_BINARY_DIR}/testenv/${module})
  file(MAKE_DIRECTORY ${envroot}/config ${envroot}/data ${envroot}/runtime ${envroot}/tmp)
  set(env
    XDG_CONFIG_HOME=${envroot}/config
    XDG_DATA_HOME=${envroot}/data
    XDG_RUNTIME_DIR=${envroot}/runtime
    TMPDIR=${envroot}/tmp
    SANE_CONFIG_DIR=${PROJECT_SOURCE_DIR}/tests/sane)
  # The environment is set on the discovered tests by a file of our own, read after
  # discovery's list: discovery spreads a list given as a property over its arguments, so
  # that only the first variable would stay the ENVIRONMENT. The test main learns from the
  # extra argument that CTest runs it, and a test checks that every variable of the list
  # arrives (it gets the list as VUVOZE_TEST_ENVIRONMENT, its entries joined by "|").
  list(JOIN env "|" env_joined)
  vuvoze_source_paths(${exe}
    VUVOZE_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}"
    VUVOZE_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    VUVOZE_TEST_ENVIRONMENT="${env_joined}")
  gtest_discover_tests(${exe}
    EXTRA_ARGS --vuvoze-run-by-ctest
    DISCOVERY_TIMEOUT 120
    PROPERTIES LABELS ${module} TIMEOUT ${VUVOZE_TEST_TIMEOUT})
  set(env_file ${CMAKE_CURRENT_BINARY_DIR}/${exe}_environment.cmake)
  file(WRITE ${env_file}
    "if(DEFINED ${exe}_TESTS)\n"
    "  set_tests_properties(\${${exe}_TESTS} PROPERTIES ENVIRONMENT [==[${env}]==])\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${env_file})
endfunction()
