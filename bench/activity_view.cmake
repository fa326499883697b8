# The home screen's activity section over 10,000 reports of 100 pairings:
# its first frame and scrolling beside a plain ListView of the same rows and
# bands, and its recompute after a new report beside the query alone.
add_executable(bench_activity_view ${CMAKE_CURRENT_LIST_DIR}/activity_view_bench.cpp)
target_link_libraries(bench_activity_view PRIVATE wendlemark_ui_harness bench_support)
