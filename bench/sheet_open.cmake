# 100 opens and closes of a desktop sheet with 40 rows, beside a plain
# Popup with the same rows.
add_executable(bench_sheet_open ${CMAKE_CURRENT_LIST_DIR}/sheet_open_bench.cpp)
target_link_libraries(bench_sheet_open PRIVATE wendlemark_ui_harness bench_support)
