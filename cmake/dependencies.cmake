# GoogleTest and Google Benchmark, built from Debian's sources for whichever target
# this tree builds, so the Windows tests link the same framework as the native ones.
set(MOLVANE_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest source tree")
set(MOLVANE_BENCHMARK_SOURCE /usr/src/benchmark CACHE PATH "Google Benchmark source tree")

set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
add_subdirectory(${MOLVANE_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/third-party/googletest EXCLUDE_FROM_ALL)

if(MOLVANE_BENCHMARKS AND NOT MOLVANE_SANITIZE)
  set(BENCHMARK_ENABLE_TESTING OFF CACHE BOOL "" FORCE)
  set(BENCHMARK_ENABLE_INSTALL OFF CACHE BOOL "" FORCE)
  set(BENCHMARK_ENABLE_WERROR OFF CACHE BOOL "" FORCE)
  set(BENCHMARK_ENABLE_GTEST_TESTS OFF CACHE BOOL "" FORCE)
  set(BENCHMARK_INSTALL_DOCS OFF CACHE BOOL "" FORCE)
  if(CMAKE_CROSSCOMPILING)
    # Its feature probes cannot run a cross-built program; mingw has both features.
    set(HAVE_STD_REGEX ON CACHE BOOL "" FORCE)
    set(HAVE_STEADY_CLOCK ON CACHE BOOL "" FORCE)
  endif()
  add_subdirectory(${MOLVANE_BENCHMARK_SOURCE} ${CMAKE_BINARY_DIR}/third-party/benchmark EXCLUDE_FROM_ALL)
endif()

include(GoogleTest)

# Registers a GoogleTest executable's cases with CTest. On Windows builds CTest runs
# them under Wine through CMAKE_CROSSCOMPILING_EMULATOR, in the build tree's prefix.
#   molvane_add_gtest(target [TEST_PREFIX prefix] [LARGE_MEMORY filter] [test properties...])
# The cases the LARGE_MEMORY filter (a --gtest_filter pattern) selects hold the better
# part of a gigabyte: they take the large_memory lock, so no two run at once, and
# count as MOLVANE_LARGE_MEMORY_PROCESSORS of CTest's --parallel, so fewer run beside them.
set(MOLVANE_LARGE_MEMORY_PROCESSORS 4)
function(molvane_add_gtest target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "TEST_PREFIX;LARGE_MEMORY" "")
  molvane_link_gtest(${target})
  set(filter "")
  if(arg_LARGE_MEMORY)
    set(filter TEST_FILTER "-${arg_LARGE_MEMORY}")
    gtest_discover_tests(${target} TEST_PREFIX "${arg_TEST_PREFIX}" TEST_FILTER "${arg_LARGE_MEMORY}"
                         DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120
                         PROPERTIES TIMEOUT 300 RESOURCE_LOCK large_memory
                                    PROCESSORS ${MOLVANE_LARGE_MEMORY_PROCESSORS} ${arg_UNPARSED_ARGUMENTS})
  endif()
  gtest_discover_tests(${target} TEST_PREFIX "${arg_TEST_PREFIX}" ${filter} DISCOVERY_MODE PRE_TEST
                       DISCOVERY_TIMEOUT 120 PROPERTIES TIMEOUT 300 ${arg_UNPARSED_ARGUMENTS})
endfunction()

# GoogleTest and the entry point: on Windows our own, which makes a crash a failure that
# names it and ends the process as soon as the verdict is in (tests/support/windows_test_main.cpp).
function(molvane_link_gtest target)
  if(WIN32)
    target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/windows_test_main.cpp
                                     ${PROJECT_SOURCE_DIR}/tests/support/crash_report.cpp)
    target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
    target_link_libraries(${target} PRIVATE GTest::gtest)
    add_dependencies(${target} wineprefix)
  else()
    target_link_libraries(${target} PRIVATE GTest::gtest GTest::gtest_main)
  endif()
endfunction()
