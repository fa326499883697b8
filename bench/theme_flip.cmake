# The frame after a theme flip on 500 kit rows, beside 500 rows bound to one
# colour.
add_executable(bench_theme_flip ${CMAKE_CURRENT_LIST_DIR}/theme_flip_bench.cpp)
target_link_libraries(bench_theme_flip PRIVATE wendlemark_app bench_support)
