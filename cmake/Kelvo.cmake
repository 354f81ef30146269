# SPDX-License-Identifier: Apache-2.0
# Shared helpers for the project's targets.

# Our own code builds warning-free.
function(kelvo_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
endfunction()

# Precompiled headers (KELVO_PCH). Much of the build time goes into parsing the same Qt and standard
# headers for every file, so the most used ones are compiled once per group of targets whose flags
# match: the layers reuse kelvo_core's (hidden visibility, which the precompiled declarations
# keep), the development server's library reuses kelvo_pch's and the test programs
# kelvo_test_pch's. gcc drops a precompiled header when a macro it tested is defined differently
# (QTest tests each QT_*_LIB), hence the short
# list and the small donor libraries that carry no such macro. -Winvalid-pch with -Werror stops
# the build when a group's flags drift apart. Each file still includes what it uses (KELVO_PCH=OFF
# checks that). The list is short on purpose: every header in it costs every file about a second.
set(KELVO_PCH_HEADERS
  <algorithm> <functional> <memory> <optional> <vector>
  <QByteArray> <QJsonDocument> <QJsonObject> <QList> <QObject> <QPointer> <QString> <QTimer>)
set(KELVO_PCH_TEST_HEADERS ${KELVO_PCH_HEADERS} <gmock/gmock.h> <gtest/gtest.h>)

# kelvo_precompile(<target> HEADERS <headers...> | REUSE_FROM <target>)
function(kelvo_precompile target)
  cmake_parse_arguments(ARG "" "REUSE_FROM" "HEADERS" ${ARGN})
  # The groups rely on gcc's rule for macros; clang (the fuzzers) rejects any difference.
  if(NOT KELVO_PCH OR NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    return()
  endif()
  if(ARG_REUSE_FROM)
    target_precompile_headers(${target} REUSE_FROM ${ARG_REUSE_FROM})
  else()
    target_precompile_headers(${target} PRIVATE ${ARG_HEADERS})
  endif()
  target_compile_options(${target} PRIVATE -Winvalid-pch)
endfunction()

# kelvo_pch_donor(<name> HEADERS <headers...> LIBS <targets...>)
# An empty library that only compiles the precompiled header of a group, with the include paths
# and macros of LIBS and nothing else.
function(kelvo_pch_donor name)
  cmake_parse_arguments(ARG "" "" "HEADERS;LIBS" ${ARGN})
  if(NOT KELVO_PCH OR NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    return()
  endif()
  file(CONFIGURE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/${name}.cpp CONTENT "// The precompiled header's donor.\n")
  add_library(${name} STATIC ${CMAKE_CURRENT_BINARY_DIR}/${name}.cpp)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  set_target_properties(${name} PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
  kelvo_warnings(${name})
  kelvo_precompile(${name} HEADERS ${ARG_HEADERS})
endfunction()

# kelvo_layer(<name> DEPS <targets...>)
# Builds src/<name> (every .cpp/.h below it, subfolders included) into the static layer
# library kelvo_<name>. The shared libkelvo is the union of all layers.
function(kelvo_layer name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h ${CMAKE_CURRENT_SOURCE_DIR}/*.ui)
  list(FILTER sources EXCLUDE REGEX "/CMakeLists.txt$")
  if(NOT sources)
    # A layer with no code yet: an empty interface that still carries its dependencies.
    add_library(kelvo_${name} INTERFACE)
    target_include_directories(kelvo_${name} INTERFACE
      ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/include ${PROJECT_BINARY_DIR}/include)
    target_link_libraries(kelvo_${name} INTERFACE ${ARG_DEPS})
    return()
  endif()
  add_library(kelvo_${name} STATIC ${sources})
  # Its objects make up libkelvo: KELVO_EXPORT exports from them (include/kelvo/Export.h).
  target_compile_definitions(kelvo_${name} PRIVATE KELVO_BUILDING)
  # The generated public headers (kelvo/Version.h) sit in the build tree.
  target_include_directories(kelvo_${name} PUBLIC
    ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/include ${PROJECT_BINARY_DIR}/include)
  target_link_libraries(kelvo_${name} PUBLIC ${ARG_DEPS})
  # The forms are compiled by the ui layer (src/ui/CMakeLists.txt), not by each layer on its own.
  set_target_properties(kelvo_${name} PROPERTIES AUTOUIC OFF)
  kelvo_warnings(kelvo_${name})
  # core, the lowest layer, compiles the layers' precompiled header.
  if(name STREQUAL "core")
    kelvo_precompile(kelvo_${name} HEADERS ${KELVO_PCH_HEADERS})
  else()
    kelvo_precompile(kelvo_${name} REUSE_FROM kelvo_core)
  endif()
  set_property(GLOBAL APPEND PROPERTY KELVO_LAYERS kelvo_${name})
endfunction()

# The time a test case may take before CTest stops it as hung. Sanitizer builds run several times
# slower, so their presets raise it.
set(KELVO_TEST_TIMEOUT 300 CACHE STRING "Seconds before CTest stops a test case")

# kelvo_test(<name> LIBS <targets...> [SHIPPING <gtest filter>])
# Builds tests/<name>/*.cpp into the test program kelvo_<name>_tests and registers every
# GoogleTest case with CTest (run offscreen). SHIPPING: the cases (a GoogleTest filter) that need
# the plain build, labelled "shipping"; the sanitizer builds leave them out (CMakePresets.json).
# The discovered cases' properties take no list value: gtest_discover_tests splits one into
# separate arguments, and a second environment variable used to swallow TIMEOUT and LABELS.
# (The test data folder is compiled in: tests/support/TestSupport.cpp.)
function(kelvo_test name)
  cmake_parse_arguments(ARG "" "SHIPPING" "LIBS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  add_executable(kelvo_${name}_tests ${sources})
  target_link_libraries(kelvo_${name}_tests PRIVATE kelvo_test_support ${ARG_LIBS})
  kelvo_warnings(kelvo_${name}_tests)
  kelvo_precompile(kelvo_${name}_tests REUSE_FROM kelvo_test_pch)
  set(others)
  if(ARG_SHIPPING)
    gtest_discover_tests(kelvo_${name}_tests
      DISCOVERY_MODE PRE_TEST
      DISCOVERY_TIMEOUT 60
      TEST_FILTER "${ARG_SHIPPING}"
      PROPERTIES ENVIRONMENT QT_QPA_PLATFORM=offscreen TIMEOUT ${KELVO_TEST_TIMEOUT}
        LABELS shipping)
    set(others TEST_FILTER "-${ARG_SHIPPING}")
  endif()
  gtest_discover_tests(kelvo_${name}_tests
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    ${others}
    PROPERTIES ENVIRONMENT QT_QPA_PLATFORM=offscreen TIMEOUT ${KELVO_TEST_TIMEOUT})
endfunction()
