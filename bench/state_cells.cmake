# The derived cells under a scripted run of many operations: main-thread
# time with the pairing-detail and recent-activity cells attached beside the
# same run without them, and the statements they send per run.
find_package(SQLite3 REQUIRED)
add_executable(bench_state_cells ${CMAKE_CURRENT_LIST_DIR}/state_cells_bench.cpp)
target_link_libraries(bench_state_cells PRIVATE wendlemark_core bench_support SQLite::SQLite3)
# testkit::waitFor, shared with the core's tests.
target_include_directories(bench_state_cells PRIVATE ${PROJECT_SOURCE_DIR}/wendlemark/tests)
