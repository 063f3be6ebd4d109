include(GoogleTest)

# sfp_test_precompiled_header(): the target sfp_test_pch, made once, whose precompiled header
# every test program reuses. It is a program like them, with no compile definitions of its own:
# the compilers take a precompiled header only where the code-generation options are the same
# (position-independent executable, sanitizers, optimisation, debug information), and clang only
# where no macro it defines is defined differently; a test program's own definitions come on top.
function(sfp_test_precompiled_header)
  if(TARGET sfp_test_pch)
    return()
  endif()
  file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/sfp_test_pch.cpp
       CONTENT "// Holds the test programs' shared precompiled header.\nint main() { return 0; }\n")
  add_executable(sfp_test_pch ${CMAKE_BINARY_DIR}/sfp_test_pch.cpp)
  target_link_libraries(sfp_test_pch PRIVATE GTest::gtest GTest::gmock Threads::Threads)
  set_target_properties(sfp_test_pch PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/pch)
  target_precompile_headers(sfp_test_pch PRIVATE
    <gtest/gtest.h> <gmock/gmock.h>
    <algorithm> <chrono> <cstdint> <cstring> <functional> <map> <memory> <optional> <set>
    <sstream> <string> <string_view> <thread> <vector>)
endfunction()

# sfp_add_gtest(<name> SOURCES <files...> LIBS <targets...>)
# Builds one GoogleTest program and registers each of its tests with ctest.
function(sfp_add_gtest name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main GTest::gmock Threads::Threads)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  if(SFP_PCH)
    sfp_test_precompiled_header()
    target_precompile_headers(${name} REUSE_FROM sfp_test_pch)
  endif()
  gtest_discover_tests(${name} WORKING_DIRECTORY ${CMAKE_BINARY_DIR} DISCOVERY_TIMEOUT 60
                       PROPERTIES TIMEOUT 120)
endfunction()

# sfp_add_benchmark(<name> SOURCES <files...> LIBS <targets...>)
function(sfp_add_benchmark name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} benchmark::benchmark Threads::Threads)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  set_property(GLOBAL APPEND PROPERTY SFP_BENCHMARKS ${name})
endfunction()

# sfp_seal_shared_library(<target>)
# A library loaded at run time by dlopen(): the static libraries linked into it stay private, and
# every symbol it needs must be resolved when it is linked. In a sanitizer build the sanitizer
# runtime lives in the program that loads the library, so its symbols are left for the loader.
function(sfp_seal_shared_library target)
  target_link_options(${target} PRIVATE "LINKER:--exclude-libs,ALL")
  if(NOT SFP_SANITIZE)
    target_link_options(${target} PRIVATE "LINKER:--no-undefined")
  endif()
endfunction()
