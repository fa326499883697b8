# Applying a whole setup onto a device with a large sync index, beside the
# sqlite3 CLI running the same deletes and inserts.
add_executable(bench_setup_apply ${CMAKE_CURRENT_LIST_DIR}/setup_apply_bench.cpp)
target_link_libraries(bench_setup_apply PRIVATE wendlemark_core bench_support)
# testkit::waitFor and the silent notifications, shared with the core's tests.
target_include_directories(bench_setup_apply PRIVATE ${PROJECT_SOURCE_DIR}/wendlemark/tests)
