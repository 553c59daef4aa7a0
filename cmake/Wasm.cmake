# The WebAssembly build (configured with emcmake, -DZRZ_WASM=ON; see
# scripts/build-wasm.sh): the library's sources and the tool's, built as one
# ES module, xnv2wk1.mjs with xnv2wk1.wasm, whose main() is the tool's. The
# source lists are the native build's own, read from src/ and cli/, with the
# stack switch exchanged for the one that needs no Boost.Context (there is
# none for WebAssembly): the worksheet toolkit runs in full, a document
# conversion ends without a private stack.
function(zrz_wasm_sources file start out)
  file(READ ${file} text)
  string(REGEX MATCH "${start}([^)]*)\\)" block "${text}")
  string(REGEX MATCHALL "[A-Za-z0-9_/]+\\.cpp" list "${CMAKE_MATCH_1}")
  set(${out} ${list} PARENT_SCOPE)
endfunction()

zrz_wasm_sources(${PROJECT_SOURCE_DIR}/src/CMakeLists.txt "set\\(ZRZ_SOURCES" library)
list(REMOVE_ITEM library platform/stack_switch.cpp)
list(APPEND library platform/stack_switch_unavailable.cpp)
list(TRANSFORM library PREPEND ${PROJECT_SOURCE_DIR}/src/)
zrz_wasm_sources(${PROJECT_SOURCE_DIR}/cli/CMakeLists.txt "add_library\\(xnv2wk1_parts STATIC" tool)
list(TRANSFORM tool PREPEND ${PROJECT_SOURCE_DIR}/cli/)

# fast_float and fmt (header-only) from the system's include folder, without
# the rest of it, whose C library is not the one emscripten brings.
set(ZRZ_WASM_NUMBER_HEADERS ${CMAKE_BINARY_DIR}/number-headers)
foreach(dir fast_float fmt)
  if(NOT EXISTS /usr/include/${dir})
    message(FATAL_ERROR "/usr/include/${dir} is missing (libfast-float-dev, libfmt-dev)")
  endif()
  file(MAKE_DIRECTORY ${ZRZ_WASM_NUMBER_HEADERS})
  file(CREATE_LINK /usr/include/${dir} ${ZRZ_WASM_NUMBER_HEADERS}/${dir} SYMBOLIC)
endforeach()

add_executable(xnv2wk1 ${library} ${tool} ${PROJECT_SOURCE_DIR}/cli/main.cpp
                       ${PROJECT_SOURCE_DIR}/cmake/wasm_pthread_kill.c)
target_include_directories(xnv2wk1 PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}
                           ${PROJECT_SOURCE_DIR}/include ${PROJECT_SOURCE_DIR}/cli)
target_include_directories(xnv2wk1 SYSTEM PRIVATE ${ZRZ_WASM_NUMBER_HEADERS})
target_compile_definitions(xnv2wk1 PRIVATE XNV2WK1_VERSION="${PROJECT_VERSION}")
# The library signals its faults with C++ exceptions, which emscripten leaves
# out unless asked.
target_compile_options(xnv2wk1 PRIVATE -fexceptions
  $<$<COMPILE_LANGUAGE:CXX>:-include>
  $<$<COMPILE_LANGUAGE:CXX>: ${PROJECT_SOURCE_DIR}/cmake/wasm_std_compat.h>)
target_link_options(xnv2wk1 PRIVATE
  -fexceptions
  -sMODULARIZE=1 -sEXPORT_ES6=1 -sEXPORT_NAME=createXnv2wk1
  -sINVOKE_RUN=0 -sEXIT_RUNTIME=1 -sALLOW_MEMORY_GROWTH=1 -sENVIRONMENT=web,worker
  -sEXPORTED_RUNTIME_METHODS=FS,callMain)
set_target_properties(xnv2wk1 PROPERTIES SUFFIX ".mjs")
