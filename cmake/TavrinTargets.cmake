# SPDX-License-Identifier: GPL-3.0-or-later
# One interface target carries the language level, warnings and sanitizer flags
# for every target of the project.
add_library(tavrin_build INTERFACE)
target_compile_options(tavrin_build INTERFACE -Wall -Wextra -Wpedantic)
if(TAVRIN_WERROR)
  target_compile_options(tavrin_build INTERFACE -Werror)
endif()
if(TAVRIN_SANITIZE)
  # Line tables are all the sanitizers' reports need, and much cheaper to make than full
  # debugging information.
  target_compile_options(tavrin_build INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined
                         -gline-tables-only)
  target_link_options(tavrin_build INTERFACE -fsanitize=address,undefined)
endif()

if(TAVRIN_FUZZ)
  # Coverage for libFuzzer in every library the fuzz targets link.
  target_compile_options(tavrin_build INTERFACE -fsanitize=fuzzer-no-link)
endif()

# tavrin_precompile(TARGET SET): TARGET's C++ files start from the precompiled header SET of
# cmake/precompiled (core, widgets or tests). Each target makes its own, under its own flags, so
# it always matches. Making one costs g++ about as much as three files parsing the headers
# themselves, so targets of fewer files are left without.
function(tavrin_precompile target set)
  get_target_property(sources ${target} SOURCES)
  list(FILTER sources INCLUDE REGEX "\\.cpp$")
  list(LENGTH sources files)
  if(files LESS 3)
    return()
  endif()
  target_precompile_headers(${target} PRIVATE
    "$<$<COMPILE_LANGUAGE:CXX>:${PROJECT_SOURCE_DIR}/cmake/precompiled/${set}.h>")
  # clang refuses a precompiled header older than its header file; one that a compiler cache
  # hands back from an earlier build would fail the build without this.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    target_compile_options(${target} PRIVATE "SHELL:-Xclang -fno-pch-timestamp")
  endif()
endfunction()

# tavrin_library(NAME SOURCES... LIBS ...): one src/ folder as a static library.
function(tavrin_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC tavrin_build ${ARG_LIBS})
  set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  if(Qt6::Widgets IN_LIST ARG_LIBS)
    tavrin_precompile(${name} widgets)
  else()
    tavrin_precompile(${name} core)
  endif()
endfunction()
