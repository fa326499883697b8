# The first frames of the program: the launch screen beside a bare Qt Quick
# window program, and the application root over a large database.
find_package(Qt6 6.4 REQUIRED COMPONENTS Quick)
add_executable(bench_bare_quick_window ${CMAKE_CURRENT_LIST_DIR}/bare_quick_window.cpp)
target_link_libraries(bench_bare_quick_window PRIVATE Qt6::Quick)
qt_add_resources(bench_bare_quick_window "bare_quick_window"
  PREFIX "/" BASE "${CMAKE_CURRENT_LIST_DIR}"
  FILES "${CMAKE_CURRENT_LIST_DIR}/bare_quick_window.qml")

add_executable(bench_first_frame ${CMAKE_CURRENT_LIST_DIR}/first_frame_bench.cpp)
target_link_libraries(bench_first_frame PRIVATE wendlemark_app bench_support)
target_compile_definitions(bench_first_frame PRIVATE
  WENDLEMARK_PROGRAM="$<TARGET_FILE:wendlemark>"
  BARE_QUICK_WINDOW="$<TARGET_FILE:bench_bare_quick_window>")
add_dependencies(bench_first_frame wendlemark bench_bare_quick_window)
