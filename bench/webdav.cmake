# WebDAV transfers through the provider beside curl against the same Apache.
if(TARGET wendlemark_provider_webdav)
  add_executable(webdav_bench ${CMAKE_CURRENT_LIST_DIR}/webdav_bench.cpp)
  target_link_libraries(webdav_bench PRIVATE wendlemark_provider_webdav bench_support wendlemark_engine_testkit)
endif()
