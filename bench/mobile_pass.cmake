# The mobile background pass over many unchanged pairings beside sync_run's
# no-op runs of them (bench/mobile_pass_bench.cpp, bench/run-mobile_pass.sh).
if(TARGET wendlemark_core)
  add_executable(mobile_pass_bench ${CMAKE_CURRENT_LIST_DIR}/mobile_pass_bench.cpp)
  target_link_libraries(mobile_pass_bench PRIVATE wendlemark_core bench_support)
  add_dependencies(mobile_pass_bench sync_run)
endif()
