# bench-flash: the flash module's file table through the simulated port.
if(TARGET banvero_flash_core)
  add_executable(bench-flash ${CMAKE_CURRENT_LIST_DIR}/bench_flash.cpp)
  target_link_libraries(bench-flash PRIVATE banvero_flash_core)
endif()
