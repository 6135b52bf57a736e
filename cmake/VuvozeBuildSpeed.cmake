# How the build is kept fast: a compiler cache, a fast linker and less debug information in the
# everyday build; unity builds (the sources of a target compiled in batches, so that the
# standard library's and Qt's headers are parsed once a batch instead of once a file) and
# precompiled headers.
#
# Each of these is optional: without ccache or mold the build runs as before, -DVUVOZE_UNITY=ON
# compiles in batches, and -DVUVOZE_PRECOMPILED_HEADERS=ON adds precompiled headers shared
# between the targets that use them; the Makefile's build folder has both.

# --- compiler cache -----------------------------------------------------------------------
# Paths below the source tree are hashed relative to it and the build folder is not hashed, so
# a fresh clone in another folder (as CI makes) builds from the objects of earlier clones. The
# sloppiness lets ccache cache compiles that use precompiled headers; the inode cache keeps it
# from hashing the precompiled header (over 100 MB) again for every compile that uses it.
option(VUVOZE_CCACHE "Compile through ccache when it is installed" ON)
find_program(VUVOZE_CCACHE_PROGRAM ccache)
find_program(VUVOZE_ENV_PROGRAM env)
if(VUVOZE_CCACHE AND VUVOZE_CCACHE_PROGRAM AND VUVOZE_ENV_PROGRAM AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
  set(_vuvoze_launcher ${VUVOZE_ENV_PROGRAM}
    CCACHE_BASEDIR=${PROJECT_SOURCE_DIR}
    CCACHE_NOHASHDIR=1
    CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
    CCACHE_INODECACHE=1
    ${VUVOZE_CCACHE_PROGRAM})
  set(CMAKE_C_COMPILER_LAUNCHER ${_vuvoze_launcher})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${_vuvoze_launcher})
endif()

# --- linker -------------------------------------------------------------------------------
# The test executables link most of the program's static libraries; mold links them several
# times faster than the default linker.
option(VUVOZE_FAST_LINKER "Link with mold (or lld) when installed" ON)
if(VUVOZE_FAST_LINKER)
  find_program(VUVOZE_MOLD_PROGRAM mold)
  find_program(VUVOZE_LLD_PROGRAM ld.lld)
  # mold 1.10 starts the sanitizer build's read-only-after-relocation range on the page before
  # an empty thread-local section, which nothing maps: the loader then fails to protect it and
  # the larger test programs do not start. lld lays that build out soundly.
  if(VUVOZE_MOLD_PROGRAM AND NOT (VUVOZE_SANITIZE AND VUVOZE_LLD_PROGRAM)
     AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12)
    add_link_options(-fuse-ld=mold)
  elseif(VUVOZE_LLD_PROGRAM)
    add_link_options(-fuse-ld=lld)
  endif()
endif()

# --- debug information --------------------------------------------------------------------
# Line tables are enough for back traces and for stepping through the tests' failures; full
# debug information (-g) makes the everyday build a quarter slower. -DVUVOZE_DEBUG_INFO=-g
# gives it back.
set(VUVOZE_DEBUG_INFO "-g1" CACHE STRING "Debug information of RelWithDebInfo builds")
add_compile_options($<$<CONFIG:RelWithDebInfo>:${VUVOZE_DEBUG_INFO}>)

# --- the tests' own code -------------------------------------------------------------------
# The tests' sources are compiled with -Og: they are two thirds of a clean build, and GCC
# spends about twice as long on them at -O2 (a batch of the structure tests: 48 CPU-seconds at
# -O2, 26 at -Og; all the tests' objects 3,500 against 2,190). The program's libraries that the
# tests call keep the build's own optimisation, so what is tested is the code the program
# runs; the recognition and drawing work stays in them, and the suite runs as fast as before.
set(VUVOZE_TEST_OPTIMIZATION "-Og" CACHE STRING "Optimisation of the tests' own sources in RelWithDebInfo builds")

# Every object is position independent (Qt asks for it), so that all targets compile with the
# same code-generation flags and can share one precompiled header. For the same reason every
# target has Qt's release macro, and none has Qt's keyword macros (no class of ours uses them,
# and they would turn members named slots or emit into syntax once Qt is in every compile).
add_compile_options(-fPIC)
add_compile_definitions($<$<NOT:$<CONFIG:Debug>>:QT_NO_DEBUG> QT_NO_KEYWORDS)

# --- unity builds -------------------------------------------------------------------------
# Parsing the headers is four fifths of compiling a typical source of ours (a store source is
# 80,000 lines once the C++20 standard headers are in), so batches of eight sources compile in
# about a third of the time of the same sources one by one. The batches are made at configure
# time (vuvoze_unity_guard below), so that sources that define one name at file scope never
# meet in a batch. The sanitizer and fuzz builds compile
# every source on its own, so a source that only compiles beside its neighbours (a missing
# include, an overload it borrows from one) still fails there.
#
# Off in a plain configuration, where an edit recompiles the whole batch of the source edited;
# the Makefile's build folder (`make`, `make test`, CI) turns it on for the clean build's sake.
option(VUVOZE_UNITY "Compile the sources of each target in batches" OFF)
set(CMAKE_UNITY_BUILD ${VUVOZE_UNITY})
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU" OR VUVOZE_FUZZ OR VUVOZE_SANITIZE)
  set(CMAKE_UNITY_BUILD OFF)
endif()
set(CMAKE_UNITY_BUILD_BATCH_SIZE 8)
# In a batch every source but the first is an included file to GCC, which then warns about a
# class of named linkage holding a type of the file's anonymous namespace: a warning about
# headers, which the sources compiled on their own never give.
if(CMAKE_UNITY_BUILD)
  add_compile_options(-Wno-subobject-linkage)
endif()

# --- precompiled headers ------------------------------------------------------------------
# Off in a plain configuration; the Makefile's build folder turns them on. On an earlier build
# machine, where a page fault was dear, a compile that maps the 180 MB header spent more time
# in the kernel than it saved in parsing (the store's tests: 990 CPU-seconds with the headers,
# 780 without). On today's machines they pay even beside unity batches: the store's tests
# with their libraries took 192 CPU-seconds with them against 212 without, the store's own
# sources 64 against 104, and a batch of the structure tests 18 against 23. The sanitizer build
# goes without them as it goes without batches, so that a missing include still fails there.
# Three shared headers: the standard library and QtCore for the engines, with QtGui and
# QtWidgets for the user interface, and with GoogleTest for the tests. Each is compiled once,
# by a donor target of its own, and reused by every target of its kind (REUSE_FROM); the
# donors compile with the same flags as the targets that reuse them.
# Clang refuses a precompiled header whose macros differ from the target's by one definition,
# so the option holds for GCC builds only.
option(VUVOZE_PRECOMPILED_HEADERS "Precompiled headers for the standard library, Qt and GoogleTest" OFF)
set(VUVOZE_PCH ${VUVOZE_PRECOMPILED_HEADERS})
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU" OR VUVOZE_FUZZ OR VUVOZE_SANITIZE)
  set(VUVOZE_PCH OFF)
endif()

set(VUVOZE_PCH_STD
  <algorithm> <array> <atomic> <bit> <cmath> <cstddef> <cstdint> <cstdio> <cstdlib> <cstring>
  <filesystem> <functional> <map> <memory> <mutex> <new> <optional> <set> <span> <string>
  <string_view> <tuple> <unordered_map> <utility> <vector>)
set(VUVOZE_PCH_QTCORE <QByteArray> <QList> <QObject> <QString> <QStringList> <QVariant>)
set(VUVOZE_PCH_QTGUI <QColor> <QFont> <QImage> <QPainter> <QPixmap>)
set(VUVOZE_PCH_QTWIDGETS <QApplication> <QCheckBox> <QComboBox> <QDialog> <QLabel> <QLineEdit>
  <QPushButton> <QVBoxLayout> <QWidget>)
set(VUVOZE_PCH_TEST <gtest/gtest.h> <fstream> <sstream>)

# The donors take Qt's include folders but do not link Qt: GCC refuses a precompiled header
# when a macro defined for it (QT_GUI_LIB, say) is missing from a compile that uses it, and
# each target links its own set of Qt modules. The macros Qt's headers do test
# (QT_NO_DEBUG, QT_NO_KEYWORDS) are defined for every target above.
function(_vuvoze_pch_donor name)
  cmake_parse_arguments(D "" "" "QT;LINK;HEADERS" ${ARGN})
  add_library(${name} OBJECT ${PROJECT_SOURCE_DIR}/cmake/pch_donor.cpp)
  foreach(_qt IN LISTS D_QT)
    target_include_directories(${name} SYSTEM PRIVATE $<TARGET_PROPERTY:Qt6::${_qt},INTERFACE_INCLUDE_DIRECTORIES>)
  endforeach()
  target_link_libraries(${name} PRIVATE ${D_LINK})
  target_compile_options(${name} PRIVATE ${VUVOZE_WARNINGS})
  target_precompile_headers(${name} PRIVATE ${D_HEADERS})
endfunction()

# Called once Qt and GoogleTest are found: defines the donor targets.
function(vuvoze_pch_donors)
  if(NOT VUVOZE_PCH)
    return()
  endif()
  _vuvoze_pch_donor(vuvoze_pch_engine QT Core HEADERS ${VUVOZE_PCH_STD} ${VUVOZE_PCH_QTCORE})
  _vuvoze_pch_donor(vuvoze_pch_gui QT Core Gui Widgets
    HEADERS ${VUVOZE_PCH_STD} ${VUVOZE_PCH_QTCORE} ${VUVOZE_PCH_QTGUI} ${VUVOZE_PCH_QTWIDGETS})
  if(TARGET GTest::gtest)
    # GoogleTest's own macro (GTEST_HAS_PTHREAD) is defined for every test, so this donor links it.
    _vuvoze_pch_donor(vuvoze_pch_test QT Core Gui Widgets LINK GTest::gtest
      HEADERS ${VUVOZE_PCH_STD} ${VUVOZE_PCH_QTCORE} ${VUVOZE_PCH_QTGUI} ${VUVOZE_PCH_QTWIDGETS} ${VUVOZE_PCH_TEST})
    target_compile_options(vuvoze_pch_test PRIVATE $<$<CONFIG:RelWithDebInfo>:${VUVOZE_TEST_OPTIMIZATION}>)
  endif()
endfunction()

# vuvoze_use_pch(<target> engine|gui|test): the target reuses the shared header of its kind.
function(vuvoze_use_pch target kind)
  if(VUVOZE_PCH AND TARGET vuvoze_pch_${kind})
    target_precompile_headers(${target} REUSE_FROM vuvoze_pch_${kind})
  endif()
endfunction()

# vuvoze_source_paths(<target> NAME=value ...): defines each macro only in the target's sources
# that name it. Definitions that hold absolute paths of this clone would otherwise enter every
# compile of the target and keep the compiler cache of one clone from serving another.
function(vuvoze_source_paths target)
  get_target_property(_sources ${target} SOURCES)
  get_target_property(_dir ${target} SOURCE_DIR)
  foreach(_def IN LISTS ARGN)
    string(REGEX REPLACE "=.*" "" _name "${_def}")
    foreach(_src IN LISTS _sources)
      if(NOT IS_ABSOLUTE ${_src})
        set(_src ${_dir}/${_src})
      endif()
      if(EXISTS ${_src})
        file(STRINGS ${_src} _hits REGEX "${_name}")
        if(_hits)
          set_property(SOURCE ${_src} DIRECTORY ${_dir} APPEND PROPERTY COMPILE_DEFINITIONS "${_def}")
        endif()
      endif()
    endforeach()
  endforeach()
endfunction()

# --- names that would meet in a unity batch ---------------------------------------------------
# When sources of one target define the same name at file scope (a helper in an anonymous
# namespace, a static, an overload of a free function), or one defines a name of its own that
# another sees in a header, they go to different batches; a source that opens a namespace for
# the rest of the file (`using namespace`) compiles on its own. In one batch, a second
# definition would either stop the build or, worse, quietly win an overload resolution meant
# for the file's own helper. Sharing a name costs nothing then: before, every source but one
# that shared a name compiled on its own (210 of them in this tree). The scan
# reads the lines that start in the first column, which is where this code base puts its
# file-scope definitions.
set(_VUVOZE_SCOPE_NAME_RE
  "^(template *<[^>]*> *)?((static|inline|constexpr|const|extern|struct|class|union|enum) +)*[A-Za-z_][A-Za-z0-9_:<>,*& ]*[ *&]([A-Za-z_][A-Za-z0-9_]*) *(=|\\(|\\[|\\{|;|:[^:]|final|$)")

# The names a file defines or declares at file scope: `out_functions` gets those of functions,
# which a source may define for a header that declares them; `out_others` the rest (constants,
# variables, types), which are always the file's own.
function(_vuvoze_file_scope_names source out_functions out_others)
  set(_functions)
  set(_others)
  file(STRINGS ${source} _lines REGEX "^[A-Za-z_]")
  foreach(_line IN LISTS _lines)
    if(_line MATCHES "^using namespace ")
      list(APPEND _others "<using namespace>")
    elseif(_line MATCHES "^using ([A-Za-z_][A-Za-z0-9_]*) *=")
      list(APPEND _others ${CMAKE_MATCH_1})
    elseif(_line MATCHES "^(namespace|return|if|for|while|switch|case|default|public|private|protected|TEST|TYPED_TEST|INSTANTIATE|Q_|typedef)")
      continue()
    elseif(_line MATCHES "^(template *<[^>]*> *)?(enum +class|enum +struct|struct|class|union|enum) +(\\[\\[[^]]*\\]\\] *|__attribute__ *\\(\\([^)]*\\)\\) *)?([A-Za-z_][A-Za-z0-9_]*)")
      list(APPEND _others ${CMAKE_MATCH_4})
    elseif(_line MATCHES "${_VUVOZE_SCOPE_NAME_RE}")
      if(CMAKE_MATCH_5 STREQUAL "(")
        list(APPEND _functions ${CMAKE_MATCH_4})
      else()
        list(APPEND _others ${CMAKE_MATCH_4})
      endif()
      if(CMAKE_MATCH_5 STREQUAL "=")
        # constexpr int kFirst = 1, kSecond = 2;
        string(REGEX MATCHALL ", *[A-Za-z_][A-Za-z0-9_]* *=" _more "${_line}")
        foreach(_m IN LISTS _more)
          string(REGEX REPLACE "^, *([A-Za-z_][A-Za-z0-9_]*) *=$" "\\1" _m "${_m}")
          list(APPEND _others ${_m})
        endforeach()
      endif()
    endif()
  endforeach()
  foreach(_list IN ITEMS _functions _others)
    list(REMOVE_DUPLICATES ${_list})
    list(REMOVE_ITEM ${_list} main operator class struct union enum final const __attribute__)
  endforeach()
  set(${out_functions} ${_functions} PARENT_SCOPE)
  set(${out_others} ${_others} PARENT_SCOPE)
endfunction()

# The names a project header declares at file scope, with those of the project headers it
# includes, memoised for the whole configuration. The memo also keeps the header's own
# definitions (constants, types, macros: not functions, which overload, nor forward
# declarations) and the headers it reaches, for the names that two headers define.
function(_vuvoze_header_names header out)
  string(MAKE_C_IDENTIFIER "${header}" _key)
  get_property(_done GLOBAL PROPERTY VUVOZE_HEADER_DONE_${_key})
  if(NOT _done)
    set_property(GLOBAL PROPERTY VUVOZE_HEADER_DONE_${_key} ON)  # an include cycle ends here
    set_property(GLOBAL APPEND PROPERTY VUVOZE_HEADERS_READ ${header})
    _vuvoze_file_scope_names(${header} _functions _others)
    file(STRINGS ${header} _lines REGEX "^((template *<[^>]*> *)?(class|struct|union|enum|enum +class|enum +struct) +[A-Za-z_][A-Za-z0-9_]* *;|#define +[A-Za-z_])")
    set(_defs ${_others})
    foreach(_line IN LISTS _lines)
      if(_line MATCHES "^#define +([A-Za-z_][A-Za-z0-9_]*)")
        list(APPEND _defs ${CMAKE_MATCH_1})
      elseif(_line MATCHES " ([A-Za-z_][A-Za-z0-9_]*) *;")
        list(REMOVE_ITEM _defs ${CMAKE_MATCH_1})  # only declared here
      endif()
    endforeach()
    set_property(GLOBAL PROPERTY VUVOZE_HEADER_DEFS_${_key} "${_defs}")
    set(_names ${_functions} ${_others})
    set(_reach ${header})
    _vuvoze_project_includes(${header} _includes)
    foreach(_inc IN LISTS _includes)
      _vuvoze_header_names(${_inc} _more)
      list(APPEND _names ${_more})
      string(MAKE_C_IDENTIFIER "${_inc}" _inc_key)
      get_property(_more GLOBAL PROPERTY VUVOZE_HEADER_REACH_${_inc_key})
      list(APPEND _reach ${_more})
    endforeach()
    list(REMOVE_DUPLICATES _names)
    list(REMOVE_DUPLICATES _reach)
    set_property(GLOBAL PROPERTY VUVOZE_HEADER_NAMES_${_key} "${_names}")
    set_property(GLOBAL PROPERTY VUVOZE_HEADER_REACH_${_key} "${_reach}")
  endif()
  get_property(_names GLOBAL PROPERTY VUVOZE_HEADER_NAMES_${_key})
  set(${out} "${_names}" PARENT_SCOPE)
endfunction()

# After every source's headers were read: the names that two headers define (two constants of
# one name in headers of one namespace, say), each header keeping the list of those it defines.
function(_vuvoze_contested_names)
  get_property(_headers GLOBAL PROPERTY VUVOZE_HEADERS_READ)
  set(_names)
  foreach(_h IN LISTS _headers)
    string(MAKE_C_IDENTIFIER "${_h}" _key)
    get_property(_defs GLOBAL PROPERTY VUVOZE_HEADER_DEFS_${_key})
    foreach(_name IN LISTS _defs)
      string(MAKE_C_IDENTIFIER "${_name}" _n)
      list(APPEND _defined_in_${_n} ${_h})
      list(APPEND _names ${_name})
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES _names)
  foreach(_name IN LISTS _names)
    string(MAKE_C_IDENTIFIER "${_name}" _n)
    list(REMOVE_DUPLICATES _defined_in_${_n})
    list(LENGTH _defined_in_${_n} _count)
    if(_count GREATER 1)
      foreach(_h IN LISTS _defined_in_${_n})
        string(MAKE_C_IDENTIFIER "${_h}" _key)
        set_property(GLOBAL APPEND PROPERTY VUVOZE_HEADER_CONTESTED_${_key} ${_name})
      endforeach()
    endif()
  endforeach()
endfunction()

# The project headers a file includes with quotes, found beside it or below src/, tests/ or
# tools/ (the tests include the page and score makers of tools/ by their folder).
function(_vuvoze_project_includes file out)
  set(_found)
  get_filename_component(_here ${file} DIRECTORY)
  file(STRINGS ${file} _lines REGEX "^#include \"")
  foreach(_line IN LISTS _lines)
    if(_line MATCHES "^#include \"([^\"]+)\"")
      foreach(_base IN ITEMS ${_here} ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR}/tools ${PROJECT_SOURCE_DIR})
        if(EXISTS ${_base}/${CMAKE_MATCH_1} AND NOT IS_DIRECTORY ${_base}/${CMAKE_MATCH_1})
          cmake_path(SET _path NORMALIZE ${_base}/${CMAKE_MATCH_1})
          list(APPEND _found ${_path})
          break()
        endif()
      endforeach()
    endif()
  endforeach()
  set(${out} ${_found} PARENT_SCOPE)
endfunction()

# Sets out to TRUE when target compiles its sources in batches (a unity build of real sources).
function(_vuvoze_is_batched target out)
  get_target_property(_unity ${target} UNITY_BUILD)
  get_target_property(_type ${target} TYPE)
  if(NOT _unity OR _type STREQUAL "INTERFACE_LIBRARY" OR _type STREQUAL "UTILITY")
    set(${out} FALSE PARENT_SCOPE)
  else()
    set(${out} TRUE PARENT_SCOPE)
  endif()
endfunction()

function(_vuvoze_unity_guard_target target)
  _vuvoze_is_batched(${target} _batched)
  if(NOT _batched)
    return()
  endif()
  get_target_property(_sources ${target} SOURCES)
  get_target_property(_dir ${target} SOURCE_DIR)
  get_target_property(_size ${target} UNITY_BUILD_BATCH_SIZE)
  if(NOT _size)
    set(_size 8)
  endif()
  # Sources are numbered in the target's order; the batches keep that order.
  set(_files)
  set(_i 0)
  set(_all)
  set(_alone)
  foreach(_src IN LISTS _sources)
    if(NOT _src MATCHES "\\.(cpp|cc|cxx)$" OR _src MATCHES "^\\$<")
      continue()
    endif()
    if(NOT IS_ABSOLUTE ${_src})
      set(_src ${_dir}/${_src})
    endif()
    if(NOT EXISTS ${_src})
      continue()  # generated: compiled on its own, as CMake does anyway
    endif()
    list(APPEND _files ${_src})
    # A function that the source's headers declare, it defines for everyone; the rest of what
    # it defines at file scope is its own.
    _vuvoze_project_includes(${_src} _includes)
    set(_declared)
    foreach(_inc IN LISTS _includes)
      _vuvoze_header_names(${_inc} _more)
      list(APPEND _declared ${_more})
    endforeach()
    list(REMOVE_DUPLICATES _declared)
    foreach(_name IN LISTS _declared)
      string(MAKE_C_IDENTIFIER "${_name}" _key)
      list(APPEND _readers_${_key} ${_i})
    endforeach()
    # The names it gets from a header that another header defines too.
    set(_reach)
    foreach(_inc IN LISTS _includes)
      string(MAKE_C_IDENTIFIER "${_inc}" _inc_key)
      get_property(_more GLOBAL PROPERTY VUVOZE_HEADER_REACH_${_inc_key})
      list(APPEND _reach ${_more})
    endforeach()
    list(REMOVE_DUPLICATES _reach)
    foreach(_h IN LISTS _reach)
      string(MAKE_C_IDENTIFIER "${_h}" _hkey)
      get_property(_contested GLOBAL PROPERTY VUVOZE_HEADER_CONTESTED_${_hkey})
      foreach(_name IN LISTS _contested)
        string(MAKE_C_IDENTIFIER "${_name}" _n)
        list(APPEND _contested_names ${_n})
        list(APPEND _from_${_n} ${_hkey})
        list(APPEND _from_${_n}_${_hkey} ${_i})
      endforeach()
    endforeach()
    _vuvoze_file_scope_names(${_src} _functions _names)
    if(_declared AND _functions)
      list(REMOVE_ITEM _functions ${_declared})
    endif()
    list(APPEND _names ${_functions})
    foreach(_name IN LISTS _names)
      string(MAKE_C_IDENTIFIER "${_name}" _key)
      list(APPEND _owners_${_key} ${_i})
      list(APPEND _all ${_key})
    endforeach()
    if("<using namespace>" IN_LIST _names)
      list(APPEND _alone ${_i})
    endif()
    set(_clash_${_i})
    math(EXPR _i "${_i} + 1")
  endforeach()
  # Two sources clash when both define a name of their own, or when one defines a name of its
  # own that the other sees in a header (there the two would be ambiguous).
  list(REMOVE_DUPLICATES _all)
  foreach(_key IN LISTS _all)
    set(_meet ${_owners_${_key}} ${_readers_${_key}})
    list(REMOVE_DUPLICATES _meet)
    list(LENGTH _meet _n)
    if(_n LESS 2)
      continue()
    endif()
    foreach(_owner IN LISTS _owners_${_key})
      list(APPEND _clash_${_owner} ${_meet})
      foreach(_other IN LISTS _meet)
        list(APPEND _clash_${_other} ${_owner})
      endforeach()
    endforeach()
  endforeach()
  # Two sources that get one name from two different headers clash as well.
  if(_contested_names)
    list(REMOVE_DUPLICATES _contested_names)
  endif()
  foreach(_n IN LISTS _contested_names)
    list(REMOVE_DUPLICATES _from_${_n})
    foreach(_h IN LISTS _from_${_n})
      foreach(_other_h IN LISTS _from_${_n})
        if(NOT _h STREQUAL _other_h)
          foreach(_reader IN LISTS _from_${_n}_${_h})
            list(APPEND _clash_${_reader} ${_from_${_n}_${_other_h}})
          endforeach()
        endif()
      endforeach()
    endforeach()
  endforeach()
  # Each source joins the first batch that has room and holds none of the sources it clashes
  # with; a source that opens a namespace for the rest of its file compiles on its own.
  set(_batches 0)
  set(_alone_files)
  set(_i 0)
  foreach(_src IN LISTS _files)
    if(_i IN_LIST _alone)
      list(APPEND _alone_files ${_src})
    else()
      set(_barred)
      foreach(_other IN LISTS _clash_${_i})
        if(NOT _other EQUAL _i AND DEFINED _batch_of_${_other})
          list(APPEND _barred ${_batch_of_${_other}})
        endif()
      endforeach()
      set(_b 0)
      while(_b LESS _batches)
        if(NOT _b IN_LIST _barred AND _filled_${_b} LESS _size)
          break()
        endif()
        math(EXPR _b "${_b} + 1")
      endwhile()
      if(_b EQUAL _batches)
        math(EXPR _batches "${_batches} + 1")
        set(_filled_${_b} 0)
        set(_members_${_b})
      endif()
      set(_batch_of_${_i} ${_b})
      math(EXPR _filled_${_b} "${_filled_${_b}} + 1")
      list(APPEND _members_${_b} ${_src})
    endif()
    math(EXPR _i "${_i} + 1")
  endforeach()
  # Batch names carry the target's: a source that two targets of a folder share keeps one name,
  # and in the other target it meets only sources that the first found clear of it.
  set_property(TARGET ${target} PROPERTY UNITY_BUILD_MODE GROUP)
  set(_b 0)
  while(_b LESS _batches)
    set_source_files_properties(${_members_${_b}} DIRECTORY ${_dir} PROPERTIES UNITY_GROUP ${target}_${_b})
    math(EXPR _b "${_b} + 1")
  endwhile()
  if(_alone_files)
    set_source_files_properties(${_alone_files} DIRECTORY ${_dir} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  endif()
  list(LENGTH _alone_files _n)
  list(LENGTH _files _f)
  message(VERBOSE "${target}: ${_f} sources in ${_batches} batches, ${_n} on their own")
endfunction()

# Called once every target is defined.
function(vuvoze_unity_guard)
  if(NOT CMAKE_UNITY_BUILD)
    return()
  endif()
  set(_targets)
  set(_dirs ${PROJECT_SOURCE_DIR})
  while(_dirs)
    list(POP_FRONT _dirs _d)
    get_property(_here DIRECTORY ${_d} PROPERTY BUILDSYSTEM_TARGETS)
    list(APPEND _targets ${_here})
    get_property(_subs DIRECTORY ${_d} PROPERTY SUBDIRECTORIES)
    list(APPEND _dirs ${_subs})
  endwhile()
  # First every header that a batched source reaches, to know the names two headers define.
  foreach(_t IN LISTS _targets)
    _vuvoze_is_batched(${_t} _batched)
    if(NOT _batched)
      continue()
    endif()
    get_target_property(_sources ${_t} SOURCES)
    get_target_property(_dir ${_t} SOURCE_DIR)
    foreach(_src IN LISTS _sources)
      if(NOT _src MATCHES "\\.(cpp|cc|cxx)$" OR _src MATCHES "^\\$<")
        continue()
      endif()
      if(NOT IS_ABSOLUTE ${_src})
        set(_src ${_dir}/${_src})
      endif()
      if(EXISTS ${_src})
        _vuvoze_project_includes(${_src} _includes)
        foreach(_inc IN LISTS _includes)
          _vuvoze_header_names(${_inc} _unused)
        endforeach()
      endif()
    endforeach()
  endforeach()
  _vuvoze_contested_names()
  foreach(_t IN LISTS _targets)
    _vuvoze_unity_guard_target(${_t})
  endforeach()
endfunction()
