orbset_test(fpenv_test ${CMAKE_CURRENT_LIST_DIR}/fpenv_test.cpp)
