# sync_run: one sync of a local folder against a real provider described by a
# provider specification file (see bench/sync_run_tool.cpp). Used by the
# end-to-end benchmarks and for trying a sync by hand.
if(TARGET wendlemark_core)
  add_executable(sync_run ${CMAKE_CURRENT_LIST_DIR}/sync_run_tool.cpp)
  target_link_libraries(sync_run PRIVATE wendlemark_core)

  # The tool against each real test server (bench/sync_run_checks.py): a
  # renamed remote folder fails pull and two-way runs and keeps every local
  # file; a run stopped at the delete guard reports its deletes. Skipped (77)
  # when the server is not running.
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  foreach(kind webdav sftp s3)
    add_test(NAME SyncRunToolIntegrationTest.${kind}
      COMMAND Python3::Interpreter ${CMAKE_CURRENT_LIST_DIR}/sync_run_checks.py
        $<TARGET_FILE:sync_run> ${kind})
    set_tests_properties(SyncRunToolIntegrationTest.${kind} PROPERTIES
      LABELS integration SKIP_RETURN_CODE 77)
  endforeach()
endif()
