orbset_test(eigen_test ${CMAKE_CURRENT_LIST_DIR}/eigen_test.cpp)
orbset_test(matvec_test ${CMAKE_CURRENT_LIST_DIR}/matvec_test.cpp)
orbset_test(turn_test ${CMAKE_CURRENT_LIST_DIR}/turn_test.cpp)
