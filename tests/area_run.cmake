orbset_test(deck_rules_test ${CMAKE_CURRENT_LIST_DIR}/deck_rules_test.cpp)
target_link_libraries(deck_rules_test PRIVATE orbset_e2e)
orbset_test(run_ends_test ${CMAKE_CURRENT_LIST_DIR}/run_ends_test.cpp)
target_link_libraries(run_ends_test PRIVATE orbset_e2e)
