# The home screen's pairings table over 500 pairings, beside a plain list of
# the same rows and texts.
add_executable(bench_pairings_view ${CMAKE_CURRENT_LIST_DIR}/pairings_view_bench.cpp)
target_link_libraries(bench_pairings_view PRIVATE wendlemark_ui_harness bench_support)
