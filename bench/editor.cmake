# bench-editor: editor start-up to the first painted window and the paint of a
# 2000-command grid, each against a minimal Qt Widgets window in the same run.
if(TARGET banvero_editor)
  add_executable(bench-editor ${CMAKE_CURRENT_LIST_DIR}/bench_editor.cpp)
  target_link_libraries(bench-editor PRIVATE banvero_editor)
endif()
