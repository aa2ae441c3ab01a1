# Dependencies run one way: app/ -> ui/ (the window, log/ panes and the page
# files in channels/<bus>/) -> core/, device/; sim/ -> device/, core/;
# session/ -> sim/, device/, core/; cli/ and python/ -> session/ and below. This
# script reads every source's #include lines, quoted or in angle brackets,
# and fails on one that breaks that. Each folder has one rule:
#
#   core/        core/ only, no Qt
#   device/      device/, core/ (and its platform folders), no Qt
#   sim/         sim/, device/, core/, no Qt
#   session/     session/, sim/, device/, core/, no Qt
#   ui/          ui/, log/, core/, device/
#   log/         log/, ui/, core/, device/
#   channels/X/  its own page, ui/, log/, core/, device/ (no other page)
#   app/         app/, ui/, log/, channels/, session/, core/, device/, sim/
#   cli/         cli/, session/, core/, device/, sim/, no Qt
#   python/      python/, session/, core/, device/, sim/, no Qt
#   packaging/   packaging/ and ui/ (the icon exporter draws the window's art)
#   bench/       everything the program is made of and tests/support/, not
#                python/ or packaging/
#   tests/       anything but bench/ and packaging/ (the refused examples in
#                tests/layering/forbidden/ are not read as tests)
#
# A quoted include with a folder part must match its folder's rule. An include
# in angle brackets is the project's when its first folder is one of the
# project's top-level folders (<device/HidLib.h>), and then must match too;
# any other is a system or library header. "No Qt" refuses <Q...> headers.
#
# Run at configure time from the top CMakeLists.txt, and as the test
# "include_directions" (cmake -DSOURCE_DIR=<tree> -P CheckIncludes.cmake).

if(CMAKE_SCRIPT_MODE_FILE)
  cmake_minimum_required(VERSION 3.25)
endif()
if(NOT SOURCE_DIR)
  set(SOURCE_DIR ${CMAKE_SOURCE_DIR})
endif()

set(_project_folders app bench channels cli core device log packaging python session sim tests ui)
set(_include_violations "")

# _check_folder(folder allowed-regex [NO_QT] [SKIP subfolder]): every project
# include must match allowed-regex.
function(_check_folder folder allowed)
  cmake_parse_arguments(ARG "NO_QT" "SKIP" "" ${ARGN})
  file(GLOB_RECURSE _files
       ${SOURCE_DIR}/${folder}/*.h ${SOURCE_DIR}/${folder}/*.hpp
       ${SOURCE_DIR}/${folder}/*.c ${SOURCE_DIR}/${folder}/*.cpp)
  set(_found "${_include_violations}")
  foreach(_file IN LISTS _files)
    file(RELATIVE_PATH _rel ${SOURCE_DIR} ${_file})
    if(ARG_SKIP AND _rel MATCHES "^${ARG_SKIP}/")
      continue()
    endif()
    file(STRINGS ${_file} _lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
    foreach(_line IN LISTS _lines)
      if(_line MATCHES "#[ \t]*include[ \t]*\"([^\"]+/[^\"]+)\"")
        if(NOT CMAKE_MATCH_1 MATCHES "${allowed}")
          list(APPEND _found "${_rel}: ${_line}")
        endif()
      elseif(_line MATCHES "#[ \t]*include[ \t]*<(([^>/]+)/[^>]+)>" AND CMAKE_MATCH_2 IN_LIST _project_folders)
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
_check_folder(session "^(session|sim|device|core)/" NO_QT)
_check_folder(ui "^(ui|log|core|device)/")
_check_folder(log "^(log|ui|core|device)/")
file(GLOB _pages LIST_DIRECTORIES true RELATIVE ${SOURCE_DIR}/channels ${SOURCE_DIR}/channels/*)
foreach(_page IN LISTS _pages)
  _check_folder(channels/${_page} "^(channels/${_page}|ui|log|core|device)/")
endforeach()
_check_folder(app "^(app|ui|log|channels|session|core|device|sim)/")
_check_folder(cli "^(cli|session|core|device|sim)/" NO_QT)
_check_folder(python "^(python|session|core|device|sim)/" NO_QT)
_check_folder(packaging "^(packaging|ui)/")
_check_folder(bench "^(bench|app|cli|ui|log|channels|session|core|device|sim)/|^tests/support/")
_check_folder(tests "^(tests|app|cli|ui|log|channels|session|core|device|sim|python)/" SKIP tests/layering/forbidden)

if(_include_violations)
  list(JOIN _include_violations "\n  " _text)
  message(FATAL_ERROR "Includes against the one-way dependencies:\n  ${_text}")
endif()
