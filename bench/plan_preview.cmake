# The preview sheet's first frame for a plan of 100,000 operations, beside
# the same for 200.
add_executable(bench_plan_preview ${CMAKE_CURRENT_LIST_DIR}/plan_preview_bench.cpp)
target_link_libraries(bench_plan_preview PRIVATE wendlemark_app bench_support)
