# How the build is kept fast: a compiler cache, a fast linker, less debug information in the
# everyday build, and precompiled headers shared between the targets that use them.
#
# Each of these is optional: without ccache or mold the build runs as before, and
# -DVUVOZE_PCH=OFF builds without precompiled headers (the fuzz build, with clang, always does:
# clang refuses a precompiled header whose macros differ from the target's by one definition).

# --- compiler cache -----------------------------------------------------------------------
# Paths below the source tree are hashed relative to it and the build folder is not hashed, so
# a fresh clone in another folder (as CI makes) builds from the objects of earlier clones. The
# sloppiness lets ccache cache compiles that use precompiled headers.
option(VUVOZE_CCACHE "Compile through ccache when it is installed" ON)
find_program(VUVOZE_CCACHE_PROGRAM ccache)
find_program(VUVOZE_ENV_PROGRAM env)
if(VUVOZE_CCACHE AND VUVOZE_CCACHE_PROGRAM AND VUVOZE_ENV_PROGRAM AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
  set(_vuvoze_launcher ${VUVOZE_ENV_PROGRAM}
    CCACHE_BASEDIR=${PROJECT_SOURCE_DIR}
    CCACHE_NOHASHDIR=1
    CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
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
  if(VUVOZE_MOLD_PROGRAM AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12)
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

# Every object is position independent (Qt asks for it), so that all targets compile with the
# same code-generation flags and can share one precompiled header. For the same reason every
# target has Qt's release macro, and none has Qt's keyword macros (no class of ours uses them,
# and they would turn members named slots or emit into syntax once Qt is in every compile).
add_compile_options(-fPIC)
add_compile_definitions($<$<NOT:$<CONFIG:Debug>>:QT_NO_DEBUG> QT_NO_KEYWORDS)

# --- precompiled headers ------------------------------------------------------------------
# Three shared headers: the standard library and QtCore for the engines, with QtGui and
# QtWidgets for the user interface, and with GoogleTest for the tests. Each is compiled once,
# by a donor target of its own, and reused by every target of its kind (REUSE_FROM); the
# donors compile with the same flags as the targets that reuse them.
set(_vuvoze_pch_default ON)
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU" OR VUVOZE_FUZZ)
  set(_vuvoze_pch_default OFF)
endif()
option(VUVOZE_PCH "Precompiled headers for the standard library, Qt and GoogleTest" ${_vuvoze_pch_default})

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
