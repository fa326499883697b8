# Scrolling 10,000 six-column table lines, beside a list of the same texts
# at fixed x.
add_executable(bench_kit_table ${CMAKE_CURRENT_LIST_DIR}/kit_table_bench.cpp)
target_link_libraries(bench_kit_table PRIVATE wendlemark_app bench_support)
