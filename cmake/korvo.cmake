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
  set_property(GLOBAL APPEND PROPERTY KORVO_NATIVE_TESTS ${name})
endfunction()

# korvo_e2e_test(NAME SCRIPT file.py [APP target] [SERVICE] [SCREENSHOTS dir] [TIMEOUT s]
#                [ARGS ...])
# An end-to-end test (label e2e, run alone, TIMEOUT 300 s unless given): SCRIPT, beside
# the calling CMakeLists.txt, run by the system's Python (which holds Debian's
# python3-selenium) with tools/e2e on its module path, as
#   SCRIPT --driver WebKitWebDriver [--app APP's file] [--service the simulated service]
#          [--screenshots build/screenshots/DIR] ARGS
# The script puts itself on a display (tools/e2e/session.py main()). Nothing is added
# where WebKitWebDriver or that Python is missing.
function(korvo_e2e_test name)
  cmake_parse_arguments(E "SERVICE" "SCRIPT;APP;SCREENSHOTS;TIMEOUT" "ARGS" ${ARGN})
  find_program(WEBKIT_WEBDRIVER WebKitWebDriver)
  find_program(SYSTEM_PYTHON3 python3 PATHS /usr/bin NO_DEFAULT_PATH)
  if(NOT WEBKIT_WEBDRIVER OR NOT SYSTEM_PYTHON3)
    return()
  endif()
  set(args --driver ${WEBKIT_WEBDRIVER})
  if(E_APP)
    list(APPEND args --app $<TARGET_FILE:${E_APP}>)
  endif()
  if(E_SERVICE)
    list(APPEND args --service $<TARGET_FILE:sdk_sim_e2e_service>)
  endif()
  if(E_SCREENSHOTS)
    list(APPEND args --screenshots ${CMAKE_BINARY_DIR}/screenshots/${E_SCREENSHOTS})
  endif()
  if(NOT E_TIMEOUT)
    set(E_TIMEOUT 300)
  endif()
  add_test(NAME ${name} COMMAND ${SYSTEM_PYTHON3} ${CMAKE_CURRENT_SOURCE_DIR}/${E_SCRIPT} ${args} ${E_ARGS})
  set_tests_properties(${name} PROPERTIES LABELS e2e RUN_SERIAL TRUE TIMEOUT ${E_TIMEOUT}
    ENVIRONMENT PYTHONPATH=${PROJECT_SOURCE_DIR}/tools/e2e)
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
# The .cpp files directly in each DIR but main.cpp into SOURCES_VAR, and each DIR's
# tests/*_test.cpp into TESTS_VAR. Re-run cmake after adding a file.
function(korvo_sources sources_var tests_var)
  set(sources)
  set(tests)
  foreach(dir IN LISTS ARGN)
    file(GLOB found CONFIGURE_DEPENDS ${dir}/*.cpp)
    list(FILTER found EXCLUDE REGEX "/main\\.cpp$")
    list(APPEND sources ${found})
    file(GLOB found CONFIGURE_DEPENDS ${dir}/tests/*_test.cpp)
    list(APPEND tests ${found})
  endforeach()
  set(${sources_var} ${sources} PARENT_SCOPE)
  set(${tests_var} ${tests} PARENT_SCOPE)
endfunction()
