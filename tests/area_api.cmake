orbset_test(api_test ${CMAKE_CURRENT_LIST_DIR}/api_test.cpp)
target_link_libraries(api_test PRIVATE orbset_e2e)
orbset_test(deck_writer_test ${CMAKE_CURRENT_LIST_DIR}/deck_writer_test.cpp)
