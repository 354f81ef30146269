# SPDX-License-Identifier: Apache-2.0
# Fails when a file of a layer includes a layer above it, or a public header includes anything
# from src/. Layers, lowest first: core <- i18n <- api <- media, capture <- ui <- flow <- host
# (media and capture are siblings: neither includes the other).
#   cmake -DROOT=<source tree> -P CheckLayers.cmake
set(allowed_core core)
set(allowed_i18n core i18n)
set(allowed_api core i18n api)
set(allowed_media core i18n api media)
set(allowed_capture core i18n api capture)
set(allowed_ui core i18n api media capture ui)
set(allowed_flow core i18n api media capture ui flow)
set(allowed_host core i18n api media capture ui flow host)
set(layers core i18n api media capture ui flow host)

set(violations "")
foreach(layer ${layers})
  file(GLOB_RECURSE files "${ROOT}/src/${layer}/*.h" "${ROOT}/src/${layer}/*.cpp")
  foreach(path ${files})
    file(STRINGS "${path}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[a-z0-9]+/")
    foreach(line ${includes})
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([a-z0-9]+)/.*" "\\1" target "${line}")
      list(FIND layers "${target}" known)
      list(FIND allowed_${layer} "${target}" ok)
      if(known GREATER -1 AND ok EQUAL -1)
        file(RELATIVE_PATH rel "${ROOT}" "${path}")
        string(STRIP "${line}" line)
        list(APPEND violations "${rel}: ${line} (${layer} may not include ${target})")
      endif()
    endforeach()
  endforeach()
endforeach()

# What a host includes stands on its own: no public header reaches into src/.
file(GLOB_RECURSE public "${ROOT}/include/*.h")
foreach(path ${public})
  file(STRINGS "${path}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<](core|i18n|api|media|capture|ui|flow|host)/")
  foreach(line ${includes})
    file(RELATIVE_PATH rel "${ROOT}" "${path}")
    string(STRIP "${line}" line)
    list(APPEND violations "${rel}: ${line} (a public header includes the SDK's internals)")
  endforeach()
endforeach()

# The face search is linked on its own by the development server's judge: it includes nothing of
# the SDK but itself.
file(GLOB_RECURSE search "${ROOT}/src/capture/face/search/*.h" "${ROOT}/src/capture/face/search/*.cpp")
foreach(path ${search})
  file(STRINGS "${path}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[a-z0-9]+/")
  foreach(line ${includes})
    if(NOT line MATCHES "\"capture/face/search/")
      file(RELATIVE_PATH rel "${ROOT}" "${path}")
      string(STRIP "${line}" line)
      list(APPEND violations "${rel}: ${line} (the face search stands on its own)")
    endif()
  endforeach()
endforeach()

if(violations)
  list(JOIN violations "\n  " text)
  message(FATAL_ERROR "Includes that break the layer rule:\n  ${text}")
endif()
message(STATUS "Layer rule holds")
