# sync_run: one sync of a local folder against a real provider described by a
# provider specification file (see bench/sync_run_tool.cpp). Used by the
# end-to-end benchmarks and for trying a sync by hand.
if(TARGET wendlemark_core)
  add_executable(sync_run ${CMAKE_CURRENT_LIST_DIR}/sync_run_tool.cpp)
  target_link_libraries(sync_run PRIVATE wendlemark_core)
endif()
