# Whole sync runs through sync_run against the real test servers, beside the
# plain protocol clients (bench/e2e_bench.cpp, bench/run-e2e.sh).
if(TARGET wendlemark_core)
  add_executable(e2e_bench ${CMAKE_CURRENT_LIST_DIR}/e2e_bench.cpp)
  target_link_libraries(e2e_bench PRIVATE wendlemark_core bench_support)
  add_dependencies(e2e_bench sync_run)
endif()
