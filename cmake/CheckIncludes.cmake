# Dependencies run one way: app/ -> ui/ (the window, log/ panes and the page
# files in channels/<bus>/) -> core/, device/; sim/ -> device/, core/. This
# script reads every source's #include lines and fails on one that breaks
# that: core/ includes nothing of the project's but core/ (and no Qt),
# device/ only device/ and core/, sim/ only sim/, device/ and core/, nothing
# in ui/ or log/ includes a page folder, no page includes another page's, and
# the command-line program (cli/) uses core/, device/ and sim/ but nothing of
# the window and no Qt.
#
# Run at configure time from the top CMakeLists.txt, and as the test
# "include_directions" (cmake -DSOURCE_DIR=<tree> -P CheckIncludes.cmake).

if(NOT SOURCE_DIR)
  set(SOURCE_DIR ${CMAKE_SOURCE_DIR})
endif()

set(_include_violations "")

# _check_folder(folder allowed-regex [NO_QT]): every quoted include with a
# folder part must match allowed-regex.
function(_check_folder folder allowed)
  cmake_parse_arguments(ARG "NO_QT" "" "" ${ARGN})
  file(GLOB_RECURSE _files ${SOURCE_DIR}/${folder}/*.h ${SOURCE_DIR}/${folder}/*.cpp)
  set(_found "${_include_violations}")
  foreach(_file IN LISTS _files)
    file(STRINGS ${_file} _lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
    file(RELATIVE_PATH _rel ${SOURCE_DIR} ${_file})
    foreach(_line IN LISTS _lines)
      if(_line MATCHES "#[ \t]*include[ \t]*\"([^\"]+/[^\"]+)\"")
        if(NOT CMAKE_MATCH_1 MATCHES "${allowed}")
          list(APPEND _found "${_rel}: ${_line}")
        endif()
      elseif(ARG_NO_QT AND _line MATCHES "#[ \t]*include[ \t]*<Q")
        list(APPEND _found "${_rel}: ${_line} (no Qt here)")
      endif()
    endforeach()
  endforeach()
  set(_include_violations "${_found}" PARENT_SCOPE)
endfunction()

_check_folder(core "^core/" NO_QT)
_check_folder(device "^(device|core)/|^(linux|windows)/" NO_QT)
_check_folder(sim "^(sim|device|core)/" NO_QT)
_check_folder(ui "^(ui|log|core|device)/")
_check_folder(log "^(log|ui|core|device)/")
_check_folder(cli "^(cli|core|device|sim)/" NO_QT)
foreach(_page usart spi i2c memory)
  _check_folder(channels/${_page} "^(channels/${_page}|ui|log|core|device)/")
endforeach()

if(_include_violations)
  list(JOIN _include_violations "\n  " _text)
  message(FATAL_ERROR "Includes against the one-way dependencies:\n  ${_text}")
endif()
