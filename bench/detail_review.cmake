# The pairing detail page's review mode over 1,000 conflicts on disk, beside
# a plain ListView of the same rows and texts.
add_executable(bench_detail_review ${CMAKE_CURRENT_LIST_DIR}/detail_review_bench.cpp)
target_link_libraries(bench_detail_review PRIVATE wendlemark_app bench_support)
