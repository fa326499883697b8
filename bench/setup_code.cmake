# A 2000-character setup code encoded and drawn as the setup code page's QR
# item does it, beside libqrencode alone and a plain QImage fill of its
# modules.
add_executable(bench_setup_code ${CMAKE_CURRENT_LIST_DIR}/setup_code_bench.cpp)
target_link_libraries(bench_setup_code PRIVATE wendlemark_app PkgConfig::QRENCODE bench_support)
