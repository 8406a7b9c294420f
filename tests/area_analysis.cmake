orbset_test(analysis_test ${CMAKE_CURRENT_LIST_DIR}/analysis_test.cpp)
orbset_test(molecules_test ${CMAKE_CURRENT_LIST_DIR}/molecules_test.cpp)
target_link_libraries(molecules_test PRIVATE orbset_e2e)
orbset_test(bonds_test ${CMAKE_CURRENT_LIST_DIR}/bonds_test.cpp)
