# Shared compile settings for every target of the project.
add_library(marlowin_options INTERFACE)
target_compile_options(marlowin_options INTERFACE -Wall -Wextra)
target_compile_definitions(marlowin_options INTERFACE _GNU_SOURCE)
if(MARLOWIN_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "MARLOWIN_FUZZ needs clang: configure with CC=clang CXX=clang++")
  endif()
  # Coverage for libFuzzer in every library; the fuzz programs add the fuzzer's own main.
  target_compile_options(marlowin_options INTERFACE
    -fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(marlowin_options INTERFACE -fsanitize=address,undefined)
elseif(MARLOWIN_SANITIZE)
  target_compile_options(marlowin_options INTERFACE
    -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  # The sanitizers' per-check data is full of addresses; a position-dependent program resolves
  # them at link time instead of carrying a relocation for each (a third of every test program).
  target_link_options(marlowin_options INTERFACE -fsanitize=address,undefined -no-pie)
endif()

# Programs link with lld where the compiler takes it: a sanitized test program links in a few
# seconds instead of twenty, and a build links close to two hundred of them.
include(CheckLinkerFlag)
check_linker_flag(CXX -fuse-ld=lld MARLOWIN_HAS_LLD)
if(MARLOWIN_HAS_LLD)
  target_link_options(marlowin_options INTERFACE -fuse-ld=lld)
endif()

# Programs keep their debug information compressed: a sanitizer build of every test and fuzz replay
# program otherwise needs tens of gigabytes, and the symbolizers and gdb read compressed sections.
target_link_options(marlowin_options INTERFACE
  $<$<CONFIG:Debug,RelWithDebInfo>:-Wl,--compress-debug-sections=zlib>)

# marlowin_library(NAME DIR [DEPS ...]): one static library from every source below DIR.
function(marlowin_library name dir)
  cmake_parse_arguments(ML "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.c)
  add_library(${name} STATIC ${srcs})
  target_link_libraries(${name} PUBLIC marlowin_options ${ML_DEPS})
endfunction()

# marlowin_test(NAME DIR [DEPS ...]): one GoogleTest binary from every test source below DIR.
function(marlowin_test name dir)
  cmake_parse_arguments(MT "" "" "DEPS;LABELS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${dir}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE marlowin_options ${MT_DEPS} GTest::gtest GTest::gmock)
  if(NOT MT_LABELS)
    set(MT_LABELS ${name})
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    WORKING_DIRECTORY ${dir}
    PROPERTIES LABELS "${MT_LABELS}" ENVIRONMENT "MARLOWIN_TEST_DATA=${dir}/data")
endfunction()
