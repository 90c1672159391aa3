# Helpers shared by every part of the tree. Each area adds its own targets
# through these, so no area has to edit a CMakeLists.txt of another.

# Adds every subdirectory of `dir` (up to two levels deep) that has a CMakeLists.txt.
function(cx_add_subdirs dir)
  file(GLOB _lists CONFIGURE_DEPENDS
       ${dir}/*/CMakeLists.txt ${dir}/*/*/CMakeLists.txt)
  list(SORT _lists)
  foreach(_l IN LISTS _lists)
    get_filename_component(_d ${_l} DIRECTORY)
    add_subdirectory(${_d})
  endforeach()
endfunction()

# cx_add_plugin(<Name> <tool|effect|command|img_file_io> SOURCES ... [LIBS ...])
# Builds data/<kind>_dll/<Name>.so in the start directory, linked to libCanvex.
function(cx_add_plugin name kind)
  cmake_parse_arguments(P "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} MODULE ${P_SOURCES})
  target_link_libraries(${name} PRIVATE Canvex tesselkit ${P_LIBS})
  set_target_properties(${name} PROPERTIES
    PREFIX ""
    LIBRARY_OUTPUT_DIRECTORY ${CX_RUN_DIR}/data/${kind}_dll
    BUILD_RPATH "$ORIGIN/../.."
    INSTALL_RPATH "$ORIGIN/../..")
  add_dependencies(cx_run_tree ${name})
  install(TARGETS ${name} LIBRARY DESTINATION ${CX_INSTALL_DIR}/data/${kind}_dll)
endfunction()

# cx_add_test(<target> SOURCES ... [LIBS ...] [COST <n>])
# One GoogleTest binary; each TEST becomes a ctest case. COST marks binaries
# whose cases run for minutes: a parallel run starts them first instead of
# waiting for them at its end.
function(cx_add_test name)
  cmake_parse_arguments(T "" "COST" "SOURCES;LIBS" ${ARGN})
  if(NOT T_COST)
    set(T_COST 0)
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  # Helpers every test area shares (temporary folders, whole-file I/O, fixtures).
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/support)
  target_compile_definitions(${name} PRIVATE
    CX_RUN_DIR="${CX_RUN_DIR}"
    CX_TESTDATA_DIR="${CX_TESTDATA_DIR}"
    CX_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  # Listing the tests may take seconds on a busy machine: a generous limit.
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests
    PROPERTIES TIMEOUT 600 COST ${T_COST})
endfunction()

# cx_tsan_test(<test> <target>)
# Labels <test> for `make tsan`, which builds only cx_tsan_tests: the start
# directory and the binaries such tests run.
function(cx_tsan_test test target)
  set_tests_properties(${test} PROPERTIES LABELS tsan)
  add_dependencies(cx_tsan_tests ${target})
endfunction()

# cx_add_bench(<target> SOURCES ... [LIBS ...])
function(cx_add_bench name)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  find_package(benchmark REQUIRED)
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark benchmark::benchmark_main Threads::Threads)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/bench)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
  set_property(GLOBAL APPEND PROPERTY CX_BENCH_TARGETS ${name})
endfunction()
