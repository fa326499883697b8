# Planning 100k entries with the one-way and the two-way differ, beside
# `LC_ALL=C sort` + `comm -3` of the same two path lists.
add_executable(bench_plan ${CMAKE_CURRENT_LIST_DIR}/plan_bench.cpp)
target_link_libraries(bench_plan PRIVATE wendlemark_engine bench_support)
