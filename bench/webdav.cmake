# WebDAV transfers through the provider beside curl against the same Apache.
add_executable(bench_webdav ${CMAKE_CURRENT_LIST_DIR}/webdav_bench.cpp)
target_link_libraries(bench_webdav PRIVATE wendlemark_provider_webdav bench_support wendlemark_engine_testkit)
