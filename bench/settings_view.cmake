# The settings section: 100 switch toggles through the view, beside 100
# direct saves of the settings.
add_executable(bench_settings_view ${CMAKE_CURRENT_LIST_DIR}/settings_view_bench.cpp)
target_link_libraries(bench_settings_view PRIVATE wendlemark_ui_harness bench_support)
