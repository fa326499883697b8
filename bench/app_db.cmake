# The application database's activity log: inserts and the two newest-first
# reads, beside the same statements in the sqlite3 CLI.
add_executable(bench_app_db ${CMAKE_CURRENT_LIST_DIR}/app_db_bench.cpp)
target_link_libraries(bench_app_db PRIVATE wendlemark_core bench_support)
