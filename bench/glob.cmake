# The filter decision and the glob matcher beside glibc's fnmatch.
add_executable(bench_glob ${CMAKE_CURRENT_LIST_DIR}/glob_bench.cpp)
target_link_libraries(bench_glob PRIVATE wendlemark_engine bench_support)
