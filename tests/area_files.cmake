# How a run meets the file system: faults at opening, reading and writing,
# and what every way of ending a run leaves in the report.
orbset_test(file_faults_test ${CMAKE_CURRENT_LIST_DIR}/file_faults_test.cpp)
target_link_libraries(file_faults_test PRIVATE orbset_e2e)

orbset_test(run_ends_kept_test ${CMAKE_CURRENT_LIST_DIR}/run_ends_kept_test.cpp)
target_link_libraries(run_ends_kept_test PRIVATE orbset_e2e)

orbset_test(fifo_test ${CMAKE_CURRENT_LIST_DIR}/fifo_test.cpp)
target_link_libraries(fifo_test PRIVATE orbset_e2e)
