# SPDX-License-Identifier: Apache-2.0
# Runs PROGRAM with ARGS (it must succeed), then fails when the libraries it loads (ldd) include
# one of FORBIDDEN (default: Qt's GUI and widget libraries).
#   cmake -DPROGRAM=<program> [-DARGS=<arguments>] [-DFORBIDDEN=Qt6Widgets] -P CheckGuiFree.cmake
if(NOT DEFINED FORBIDDEN)
  set(FORBIDDEN Qt6Gui Qt6Widgets)
endif()
execute_process(COMMAND ${PROGRAM} ${ARGS} RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors
  TIMEOUT 60)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} ${ARGS} failed (${status}):\n${output}${errors}")
endif()

execute_process(COMMAND ldd ${PROGRAM} RESULT_VARIABLE status OUTPUT_VARIABLE libraries ERROR_VARIABLE errors)
if(NOT status EQUAL 0 OR NOT libraries MATCHES "libQt6Core\\.so")
  message(FATAL_ERROR "ldd could not list the libraries of ${PROGRAM}:\n${libraries}${errors}")
endif()
set(found "")
foreach(library ${FORBIDDEN})
  if(libraries MATCHES "lib${library}\\.so")
    list(APPEND found lib${library})
  endif()
endforeach()
if(found)
  list(JOIN found ", " found)
  message(FATAL_ERROR "${PROGRAM} loads ${found}:\n${libraries}")
endif()
