# Small helpers shared by every CMakeLists.txt of the tree.

# korvo_test(NAME SOURCES... [LIBS ...] [LABELS ...])
# A GoogleTest executable registered with CTest (one CTest entry per test case).
function(korvo_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  if(KORVO_FUZZ)
    return()
  endif()
  add_executable(${name} ${T_SOURCES} ${T_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  include(GoogleTest)
  if(NOT T_LABELS)
    set(T_LABELS unit)
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS "${T_LABELS}" TIMEOUT 120)
endfunction()

# korvo_fuzzer(NAME SOURCES... LIBS ...)
# A libFuzzer target; only built when KORVO_FUZZ is on (clang).
function(korvo_fuzzer name)
  cmake_parse_arguments(F "" "" "SOURCES;LIBS" ${ARGN})
  if(NOT KORVO_FUZZ)
    return()
  endif()
  add_executable(${name} ${F_SOURCES} ${F_UNPARSED_ARGUMENTS})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name} PRIVATE ${F_LIBS})
  set_property(GLOBAL APPEND PROPERTY KORVO_FUZZERS ${name})
endfunction()

# korvo_web_build(): a web front end built by Vite and embedded (korvo_web.cmake).
include(${CMAKE_CURRENT_LIST_DIR}/korvo_web.cmake)

# korvo_sources(SOURCES_VAR TESTS_VAR DIR...)
# The .cpp files directly in each DIR: those ending in _test.cpp into TESTS_VAR, the
# others but main.cpp into SOURCES_VAR. Re-run cmake after adding a file.
function(korvo_sources sources_var tests_var)
  set(sources)
  set(tests)
  foreach(dir IN LISTS ARGN)
    file(GLOB found CONFIGURE_DEPENDS ${dir}/*.cpp)
    foreach(f IN LISTS found)
      if(f MATCHES "_test\\.cpp$")
        list(APPEND tests ${f})
      elseif(NOT f MATCHES "/main\\.cpp$")
        list(APPEND sources ${f})
      endif()
    endforeach()
  endforeach()
  set(${sources_var} ${sources} PARENT_SCOPE)
  set(${tests_var} ${tests} PARENT_SCOPE)
endfunction()
