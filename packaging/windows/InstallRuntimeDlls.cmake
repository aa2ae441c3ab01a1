# Runs at install time (CPack's staging included): installs the DLLs the
# Windows programs and plugins import, and what those import in turn, found
# in Qt's and the MinGW runtime's folders, with the runtime's licence texts.
#
# Set by the caller: VELQUOR_EXECUTABLES, VELQUOR_MODULES (plugins),
# VELQUOR_RUNTIME_DIRS (where the DLLs are), VELQUOR_QT_DIR, VELQUOR_OBJDUMP,
# VELQUOR_LINK_DIR (a folder of the build tree this script fills).
#
# Every other import must be a DLL that Windows itself has (checked against
# Wine's list of them) or an API set (api-ms-win-*, ext-ms-win-*: names
# Windows' loader maps to its own DLLs, so no file of that name exists
# anywhere); anything else would be missing on the user's machine.

# The lookup takes DLL names as Windows does, in lower case, and this file
# system tells cases apart: the DLLs are looked up through links named in
# lower case, and installed under their own names.
set(_by_lower_name "${VELQUOR_LINK_DIR}")
file(REMOVE_RECURSE "${_by_lower_name}")
file(MAKE_DIRECTORY "${_by_lower_name}")
foreach(_dir IN LISTS VELQUOR_RUNTIME_DIRS)
  file(GLOB _dlls "${_dir}/*.dll")
  foreach(_dll IN LISTS _dlls)
    get_filename_component(_name "${_dll}" NAME)
    string(TOLOWER "${_name}" _lower)
    if(NOT EXISTS "${_by_lower_name}/${_lower}")
      file(CREATE_LINK "${_dll}" "${_by_lower_name}/${_lower}" SYMBOLIC)
    endif()
  endforeach()
endforeach()

set(CMAKE_GET_RUNTIME_DEPENDENCIES_PLATFORM windows+pe)
set(CMAKE_GET_RUNTIME_DEPENDENCIES_TOOL objdump)
set(CMAKE_GET_RUNTIME_DEPENDENCIES_COMMAND "${VELQUOR_OBJDUMP}")
file(GET_RUNTIME_DEPENDENCIES
  EXECUTABLES ${VELQUOR_EXECUTABLES}
  MODULES ${VELQUOR_MODULES}
  DIRECTORIES "${_by_lower_name}"
  RESOLVED_DEPENDENCIES_VAR _resolved
  UNRESOLVED_DEPENDENCIES_VAR _unresolved)

set(_system_dlls_dir /usr/lib/x86_64-linux-gnu/wine/x86_64-windows)
foreach(_dll IN LISTS _unresolved)
  string(TOLOWER "${_dll}" _lower)
  if(_lower MATCHES "^(api|ext)-ms-win-")
    continue()
  endif()
  if(NOT EXISTS "${_system_dlls_dir}/${_lower}")
    message(FATAL_ERROR "${_dll} is imported but is neither in Qt's or MinGW's folders nor a Windows DLL")
  endif()
endforeach()
if(NOT _resolved)
  message(FATAL_ERROR "No Qt or MinGW runtime DLLs found for velquor.exe")
endif()

set(_files)
foreach(_link IN LISTS _resolved)
  file(REAL_PATH "${_link}" _file)
  list(APPEND _files "${_file}")
endforeach()
file(INSTALL ${_files} DESTINATION "${CMAKE_INSTALL_PREFIX}")

# The MinGW runtime DLLs' licence texts: the copyright file of the Debian
# package each came from.
file(REAL_PATH "${VELQUOR_QT_DIR}" _qt)
foreach(_dll IN LISTS _files)
  string(FIND "${_dll}" "${_qt}/" _in_qt)
  if(_in_qt EQUAL 0)
    continue()
  endif()
  execute_process(COMMAND dpkg-query -S "${_dll}" OUTPUT_VARIABLE _owner RESULT_VARIABLE _rc)
  string(REGEX REPLACE ":.*" "" _owner "${_owner}")
  if(NOT _rc EQUAL 0 OR NOT EXISTS "/usr/share/doc/${_owner}/copyright")
    message(FATAL_ERROR "No licence text found for ${_dll}")
  endif()
  set(_licences "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/licences/MinGW")
  file(MAKE_DIRECTORY "${_licences}")
  file(COPY_FILE "/usr/share/doc/${_owner}/copyright" "${_licences}/${_owner}.txt")
endforeach()
