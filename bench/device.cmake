# bench-device: programming a board through the simulated UART line at the
# library's line rate, against the time the line itself needs.
add_executable(bench-device ${CMAKE_CURRENT_LIST_DIR}/bench_device.cpp)
target_link_libraries(bench-device PRIVATE banvero_device banvero_board banvero_core)
