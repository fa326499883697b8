# S3 transfer benchmark: uploads and downloads through the S3 provider beside
# curl transfers of the same files, signed by the same signer.
add_executable(bench_s3 ${CMAKE_CURRENT_LIST_DIR}/s3_bench.cpp)
target_link_libraries(bench_s3 PRIVATE bench_support wendlemark_provider_s3 wendlemark_engine_testkit)
