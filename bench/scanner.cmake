# The setup-code scanner's reading of a 1280 x 720 grey frame: decodeImage
# beside zxing-cpp alone, dark on light and light on dark.
find_package(ZXing REQUIRED)
add_executable(bench_scanner ${CMAKE_CURRENT_LIST_DIR}/scanner_bench.cpp)
target_link_libraries(bench_scanner PRIVATE wendlemark_ui_harness bench_support ZXing::ZXing)
target_compile_definitions(bench_scanner PRIVATE ZX_USE_UTF8)
