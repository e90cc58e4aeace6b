# The runtime is the bottom layer: nothing under platform/ may include the game, its content or
# the SDK, in the native build or the browser build (whose sources are globbed, so a stray
# include would otherwise only show there). Run as a test:
#   cmake -DROOT=<source folder> -P cmake/CheckLayers.cmake
if(NOT ROOT)
  message(FATAL_ERROR "ROOT is not set")
endif()
file(GLOB_RECURSE files "${ROOT}/platform/*.h" "${ROOT}/platform/*.hpp" "${ROOT}/platform/*.cpp"
  "${ROOT}/platform/*.cc" "${ROOT}/platform/*.inl")
set(found)
foreach(f IN LISTS files)
  file(STRINGS "${f}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"](game|content|TovrenSdk)/")
  foreach(line IN LISTS lines)
    file(RELATIVE_PATH rel "${ROOT}" "${f}")
    string(STRIP "${line}" line)
    list(APPEND found "${rel}: ${line}")
  endforeach()
endforeach()
if(found)
  list(JOIN found "\n  " text)
  message(FATAL_ERROR "platform/ includes from the layers above it:\n  ${text}")
endif()
