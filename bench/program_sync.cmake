# Syncs inside the real program beside the sync_run tool on the same folder
# (bench/program_sync_bench.cpp, bench/run-program_sync.sh).
add_executable(bench_program_sync ${CMAKE_CURRENT_LIST_DIR}/program_sync_bench.cpp)
target_link_libraries(bench_program_sync PRIVATE wendlemark_core bench_support
  nlohmann_json::nlohmann_json)
target_compile_definitions(bench_program_sync PRIVATE
  WENDLEMARK_PROGRAM="$<TARGET_FILE:wendlemark>"
  SYNC_RUN="$<TARGET_FILE:sync_run>")
add_dependencies(bench_program_sync wendlemark sync_run)
