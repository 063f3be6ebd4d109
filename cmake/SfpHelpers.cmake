include(GoogleTest)

# sfp_add_gtest(<name> SOURCES <files...> LIBS <targets...>)
# Builds one GoogleTest program and registers each of its tests with ctest.
function(sfp_add_gtest name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main GTest::gmock Threads::Threads)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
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
