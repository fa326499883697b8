# The sync runner's message path: a scripted run of many operations handled
# by the sync controller beside an empty receiver, and the SQL it sends to the
# application database while the run is under way.
find_package(SQLite3 REQUIRED)
add_executable(bench_sync_runner ${CMAKE_CURRENT_LIST_DIR}/sync_runner_bench.cpp)
target_link_libraries(bench_sync_runner PRIVATE wendlemark_core bench_support SQLite::SQLite3)
# testkit::waitFor, shared with the core's tests.
target_include_directories(bench_sync_runner PRIVATE ${PROJECT_SOURCE_DIR}/wendlemark/tests)
