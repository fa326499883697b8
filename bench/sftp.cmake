# The SFTP provider's transfers beside OpenSSH's sftp client (run-sftp.sh).
find_package(Threads REQUIRED)
add_executable(bench_sftp ${CMAKE_CURRENT_LIST_DIR}/sftp_bench.cpp)
target_link_libraries(bench_sftp PRIVATE wendlemark_provider_sftp bench_support Threads::Threads wendlemark_engine_testkit)
