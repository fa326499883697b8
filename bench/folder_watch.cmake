# The folder watch under a flood of changes: a child process creates many files
# in a watched folder while the coordinator handles the events.
if(TARGET wendlemark_core)
  add_executable(folder_watch_bench ${CMAKE_CURRENT_LIST_DIR}/folder_watch_bench.cpp)
  target_link_libraries(folder_watch_bench PRIVATE wendlemark_core bench_support)
endif()
