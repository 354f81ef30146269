# Shared helpers for the project's targets.

# Our own code builds warning-free.
function(kelvo_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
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
  # The generated public headers (kelvo/Version.h) sit in the build tree.
  target_include_directories(kelvo_${name} PUBLIC
    ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/include ${PROJECT_BINARY_DIR}/include)
  target_link_libraries(kelvo_${name} PUBLIC ${ARG_DEPS})
  set_target_properties(kelvo_${name} PROPERTIES AUTOUIC_SEARCH_PATHS ${PROJECT_SOURCE_DIR}/resources/ui)
  kelvo_warnings(kelvo_${name})
  set_property(GLOBAL APPEND PROPERTY KELVO_LAYERS kelvo_${name})
endfunction()

# kelvo_test(<name> LIBS <targets...>)
# Builds tests/<name>/*.cpp into the test program kelvo_<name>_tests and registers every
# GoogleTest case with CTest (run offscreen).
function(kelvo_test name)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  add_executable(kelvo_${name}_tests ${sources})
  target_link_libraries(kelvo_${name}_tests PRIVATE kelvo_test_support ${ARG_LIBS})
  kelvo_warnings(kelvo_${name}_tests)
  gtest_discover_tests(kelvo_${name}_tests
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;KELVO_TEST_DATA=${PROJECT_SOURCE_DIR}/tests/data" TIMEOUT 300)
endfunction()
