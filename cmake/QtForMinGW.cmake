# The window's Windows cross build takes Qt from the cache that
# scripts/qt-mingw.sh fills (Qt built for MinGW from Debian's source, the
# same version as the host's moc, rcc and uic). VELQUOR_QT_MINGW_PREFIX names
# another Qt for MinGW instead.
set(VELQUOR_QT_MINGW_PREFIX "" CACHE PATH "Qt built for MinGW-w64 (default: the one scripts/qt-mingw.sh built)")

set(_qt_prefix "${VELQUOR_QT_MINGW_PREFIX}")
if(NOT _qt_prefix)
  execute_process(
    COMMAND ${CMAKE_SOURCE_DIR}/scripts/qt-mingw.sh --print-prefix
    OUTPUT_VARIABLE _qt_prefix OUTPUT_STRIP_TRAILING_WHITESPACE
    RESULT_VARIABLE _qt_built)
  if(NOT _qt_built EQUAL 0)
    message(FATAL_ERROR
      "The window's Windows build needs Qt for MinGW, and it is not built yet.\n"
      "Build it once with scripts/qt-mingw.sh (it goes to ${_qt_prefix}), "
      "or configure with -DVELQUOR_GUI=OFF for velquor-cli alone.")
  endif()
endif()
if(NOT EXISTS "${_qt_prefix}/lib/cmake/Qt6/Qt6Config.cmake")
  message(FATAL_ERROR "No Qt for MinGW in ${_qt_prefix} (lib/cmake/Qt6/Qt6Config.cmake is missing)")
endif()
set(VELQUOR_QT_MINGW_DIR "${_qt_prefix}")

# The cross build looks for packages under its find roots only; the Qt
# prefix becomes one of them. Qt's own configuration finds the host tools
# through QT_HOST_PATH.
list(APPEND CMAKE_FIND_ROOT_PATH "${_qt_prefix}")
set(Qt6_DIR "${_qt_prefix}/lib/cmake/Qt6")
if(NOT DEFINED QT_HOST_PATH)
  set(QT_HOST_PATH /usr CACHE PATH "Where the host's Qt tools are")
endif()
if(NOT DEFINED QT_HOST_PATH_CMAKE_DIR)
  set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake CACHE PATH "The host Qt's CMake folder")
endif()
