# Typing into the account form's SFTP host field, beside a plain sheet of
# the same fields.
add_executable(bench_account_form ${CMAKE_CURRENT_LIST_DIR}/account_form_bench.cpp)
target_link_libraries(bench_account_form PRIVATE wendlemark_ui_harness bench_support)
