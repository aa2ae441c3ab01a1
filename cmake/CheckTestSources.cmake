# Tests link the project's libraries; they never compile a production source
# again. This script reads every CMakeLists.txt under tests/ and fails on a
# source or header path that lands in the tree outside tests/ (written with
# ${CMAKE_SOURCE_DIR}, ${PROJECT_SOURCE_DIR}, ${CMAKE_CURRENT_SOURCE_DIR} or
# relative to the file). A test that needs a piece of a library links the
# library; a fuzzer links the instrumented copy tests/fuzz makes of it.
#
# Run at configure time from tests/CMakeLists.txt, and as the test
# "test_sources_from_libraries" (cmake -DSOURCE_DIR=<tree> -P CheckTestSources.cmake).

if(NOT SOURCE_DIR)
  set(SOURCE_DIR ${CMAKE_SOURCE_DIR})
endif()

set(_listed_sources "")
file(GLOB_RECURSE _lists ${SOURCE_DIR}/tests/CMakeLists.txt ${SOURCE_DIR}/tests/*/CMakeLists.txt)
foreach(_list IN LISTS _lists)
  get_filename_component(_list_dir ${_list} DIRECTORY)
  file(RELATIVE_PATH _list_rel ${SOURCE_DIR} ${_list})
  file(STRINGS ${_list} _lines)
  foreach(_line IN LISTS _lines)
    string(REGEX REPLACE "#.*" "" _code "${_line}")
    string(REGEX MATCHALL "[^ \t\"()]+\\.(c|cc|cpp|cxx|h|hh|hpp)([ \t\"()]|$)" _paths "${_code}")
    foreach(_path IN LISTS _paths)
      string(REGEX REPLACE "[ \t\"()]$" "" _path "${_path}")
      string(REPLACE "\${CMAKE_SOURCE_DIR}" "${SOURCE_DIR}" _resolved "${_path}")
      string(REPLACE "\${PROJECT_SOURCE_DIR}" "${SOURCE_DIR}" _resolved "${_resolved}")
      string(REPLACE "\${CMAKE_CURRENT_SOURCE_DIR}" "${_list_dir}" _resolved "${_resolved}")
      string(REPLACE "\${CMAKE_CURRENT_LIST_DIR}" "${_list_dir}" _resolved "${_resolved}")
      cmake_path(ABSOLUTE_PATH _resolved BASE_DIRECTORY ${_list_dir} NORMALIZE)
      cmake_path(IS_PREFIX SOURCE_DIR "${_resolved}" NORMALIZE _in_tree)
      set(_tests_dir "${SOURCE_DIR}/tests")
      cmake_path(IS_PREFIX _tests_dir "${_resolved}" NORMALIZE _in_tests)
      if(_in_tree AND NOT _in_tests)
        list(APPEND _listed_sources "${_list_rel}: ${_path}")
      endif()
    endforeach()
  endforeach()
endforeach()

if(_listed_sources)
  list(JOIN _listed_sources "\n  " _text)
  message(FATAL_ERROR "Production sources compiled again by the tests (link the library instead):\n  ${_text}")
endif()
