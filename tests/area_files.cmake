# How a run meets the file system: faults at opening, reading and writing,
# and what every way of ending a run leaves in the report.
orbset_test(file_faults_test ${CMAKE_CURRENT_LIST_DIR}/file_faults_test.cpp)
target_link_libraries(file_faults_test PRIVATE orbset_e2e)

orbset_test(run_ends_kept_test ${CMAKE_CURRENT_LIST_DIR}/run_ends_kept_test.cpp)
target_link_libraries(run_ends_kept_test PRIVATE orbset_e2e)

orbset_test(fifo_test ${CMAKE_CURRENT_LIST_DIR}/fifo_test.cpp)
target_link_libraries(fifo_test PRIVATE orbset_e2e)

# Each program that is built, started with standard descriptors closed.
orbset_test(closed_descriptors_test ${CMAKE_CURRENT_LIST_DIR}/closed_descriptors_test.cpp)
target_link_libraries(closed_descriptors_test PRIVATE orbset_e2e)
foreach(prog orbset-check orbset-export orbset-deck)
  if(TARGET ${prog})
    string(TOUPPER ${prog} def)
    string(REPLACE "-" "_" def ${def})
    target_compile_definitions(closed_descriptors_test PRIVATE ${def}_EXE="$<TARGET_FILE:${prog}>")
    add_dependencies(closed_descriptors_test ${prog})
  endif()
endforeach()
