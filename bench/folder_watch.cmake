# The folder watch under a flood of changes: a child process creates many files
# in a watched folder while the coordinator handles the events.
add_executable(bench_folder_watch ${CMAKE_CURRENT_LIST_DIR}/folder_watch_bench.cpp)
target_link_libraries(bench_folder_watch PRIVATE wendlemark_core bench_support)
