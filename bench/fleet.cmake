# bench-fleet: a group transfer over four simulated buses against its slowest bus alone.
add_executable(bench-fleet ${CMAKE_CURRENT_LIST_DIR}/bench_fleet.cpp)
target_link_libraries(bench-fleet PRIVATE banvero_device banvero_board banvero_core)
