# The mobile background pass over many unchanged pairings beside sync_run's
# no-op runs of them (bench/mobile_pass_bench.cpp, bench/run-mobile_pass.sh).
add_executable(bench_mobile_pass ${CMAKE_CURRENT_LIST_DIR}/mobile_pass_bench.cpp)
target_link_libraries(bench_mobile_pass PRIVATE wendlemark_core bench_support nlohmann_json::nlohmann_json)
add_dependencies(bench_mobile_pass sync_run)
