# bench-editor: editor start-up to the first painted window with the program
# folder's plug-ins and catalogues, against a minimal Qt Widgets window in the
# same run; the grid's paint at the end of a 300,000-command program against its start.
if(TARGET banvero_editor)
  add_executable(bench-editor ${CMAKE_CURRENT_LIST_DIR}/bench_editor.cpp)
  target_link_libraries(bench-editor PRIVATE banvero_editor)
  find_package(Qt6 REQUIRED COMPONENTS Widgets)
  add_executable(bench-minimal-window ${CMAKE_CURRENT_LIST_DIR}/bench_minimal_window.cpp)
  target_link_libraries(bench-minimal-window PRIVATE Qt6::Widgets)
  add_dependencies(bench-editor bench-minimal-window)
endif()
if(TARGET bench-editor)
  # The start-up runs with what the program folder holds when installed.
  foreach(part BV_Preview BV_Spell BV_Flash banvero_locale)
    if(TARGET ${part})
      add_dependencies(bench-editor ${part})
    endif()
  endforeach()
endif()
