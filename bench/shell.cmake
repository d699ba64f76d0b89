# bench-shell: costs of the settings store (no cache: every read parses the
# file), the translation catalogue and the hand-over mailbox.
add_executable(bench-shell ${CMAKE_CURRENT_LIST_DIR}/bench_shell.cpp)
target_link_libraries(bench-shell PRIVATE banvero_shell)
add_dependencies(bench-shell banvero_locale)
