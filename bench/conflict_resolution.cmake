# Conflict resolution on a worker against the WebDAV test server, beside the
# provider's own uploads and deletes of the same files.
add_executable(bench_conflict_resolution ${CMAKE_CURRENT_LIST_DIR}/conflict_resolution_bench.cpp)
target_link_libraries(bench_conflict_resolution PRIVATE wendlemark_core bench_support)
# testkit::waitFor, shared with the core's tests.
target_include_directories(bench_conflict_resolution PRIVATE ${PROJECT_SOURCE_DIR}/wendlemark/tests)
