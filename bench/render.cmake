# bench-render: frames the board renderer draws per second on the largest board.
if(TARGET banvero_render)
  add_executable(bench-render ${CMAKE_CURRENT_LIST_DIR}/bench_render.cpp)
  target_link_libraries(bench-render PRIVATE banvero_render)
endif()
