# Cross build for 64-bit Windows with Debian's MinGW-w64 (posix thread model).
# Test programs run under Wine. The project links its programs statically
# (CMakeLists.txt), so they need no MinGW runtime DLLs beside them; the
# window, built against Qt's DLLs, shares their runtime DLLs instead.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(_mingw_prefix x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${_mingw_prefix}-gcc-posix)
set(CMAKE_CXX_COMPILER ${_mingw_prefix}-g++-posix)
set(CMAKE_RC_COMPILER ${_mingw_prefix}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${_mingw_prefix})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

find_program(_wine wine)
if(_wine)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${_wine})
endif()

# CLI11 is header-only, so the host's copy serves the cross build too. Only
# its own folders are made visible: a small tree in the build folder holds
# links to the headers and the package files, and joins the look-up roots,
# so find_package(CLI11) and <CLI/CLI.hpp> work while the rest of the host's
# /usr/include stays out of the Windows build.
if(EXISTS /usr/include/CLI/CLI.hpp AND CMAKE_BINARY_DIR)
  set(_cli11_root ${CMAKE_BINARY_DIR}/host-header-only)
  if(NOT EXISTS ${_cli11_root}/usr/include/CLI)
    file(MAKE_DIRECTORY ${_cli11_root}/usr/include ${_cli11_root}/usr/share/cmake)
    file(CREATE_LINK /usr/include/CLI ${_cli11_root}/usr/include/CLI SYMBOLIC)
    if(EXISTS /usr/share/cmake/CLI11)
      file(CREATE_LINK /usr/share/cmake/CLI11 ${_cli11_root}/usr/share/cmake/CLI11 SYMBOLIC)
    endif()
  endif()
  list(APPEND CMAKE_FIND_ROOT_PATH ${_cli11_root})
endif()
