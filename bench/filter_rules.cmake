# The filter manager with 1,000 rules: its first frame beside a plain
# ListView of the same rows, and a toggle (replace, re-read, redraw) beside
# the sqlite3 CLI running the same delete and inserts.
add_executable(bench_filter_rules ${CMAKE_CURRENT_LIST_DIR}/filter_rules_bench.cpp)
target_link_libraries(bench_filter_rules PRIVATE wendlemark_ui_harness bench_support)
