# Whole sync runs through sync_run against the real test servers, beside the
# plain protocol clients (bench/e2e_bench.cpp, bench/run-e2e.sh).
add_executable(bench_e2e ${CMAKE_CURRENT_LIST_DIR}/e2e_bench.cpp)
target_link_libraries(bench_e2e PRIVATE wendlemark_core bench_support nlohmann_json::nlohmann_json)
add_dependencies(bench_e2e sync_run)
