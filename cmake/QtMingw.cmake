# Qt for 64-bit Windows (mingw-w64), built by scripts/qt-mingw.sh into a cache
# folder outside the source tree (./test.sh builds it when it is missing).
# BANVERO_QT_MINGW_PREFIX may name another install; left empty, it is the
# folder of the script's current recipe, used only once that build finished.
# Sets BANVERO_QT_MINGW_FOUND and BANVERO_QT_MINGW_DIR.
# ./test.sh builds it and switches this on whenever mingw-w64 is installed
# (BANVERO_WINDOWS_QT=0 in its environment leaves it out).
option(BANVERO_WINDOWS_QT "Build the Windows programs that need Qt against our own Qt for mingw-w64" OFF)
set(BANVERO_QT_MINGW_PREFIX "" CACHE PATH
  "Qt for mingw-w64 (empty: the folder scripts/qt-mingw.sh builds for its current recipe)")
set(BANVERO_QT_MINGW_FOUND OFF)
if(NOT BANVERO_WINDOWS_QT)
  message(STATUS "Qt for mingw-w64: not used (BANVERO_WINDOWS_QT is OFF)")
  return()
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${CMAKE_CURRENT_LIST_DIR}/../scripts/qt-mingw.sh
  ${CMAKE_CURRENT_LIST_DIR}/../scripts/qt-mingw/qwindows-directwrite-needs-direct2d.patch
  ${CMAKE_CURRENT_LIST_DIR}/toolchain-mingw-w64-posix.cmake)
if(BANVERO_QT_MINGW_PREFIX)
  set(BANVERO_QT_MINGW_DIR ${BANVERO_QT_MINGW_PREFIX})
  set(banvero_qt_mingw_finished ${BANVERO_QT_MINGW_DIR}/lib/cmake/Qt6/Qt6Config.cmake)
else()
  execute_process(COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/../scripts/qt-mingw.sh --print-prefix
    OUTPUT_VARIABLE BANVERO_QT_MINGW_DIR OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE banvero_qt_mingw_result)
  if(NOT banvero_qt_mingw_result EQUAL 0)
    set(BANVERO_QT_MINGW_DIR "")
  endif()
  set(banvero_qt_mingw_finished ${BANVERO_QT_MINGW_DIR}/banvero-qt-mingw.stamp)
endif()
if(BANVERO_QT_MINGW_DIR AND EXISTS ${banvero_qt_mingw_finished}
   AND EXISTS ${BANVERO_QT_MINGW_DIR}/lib/cmake/Qt6Widgets/Qt6WidgetsConfig.cmake
   AND EXISTS ${BANVERO_QT_MINGW_DIR}/lib/cmake/Qt6/qt.toolchain.cmake)
  set(BANVERO_QT_MINGW_FOUND ON)
  message(STATUS "Qt for mingw-w64: found in ${BANVERO_QT_MINGW_DIR}")
else()
  message(STATUS "Qt for mingw-w64: not found at ${BANVERO_QT_MINGW_DIR} "
                 "(scripts/qt-mingw.sh builds it; configure again afterwards)")
endif()
