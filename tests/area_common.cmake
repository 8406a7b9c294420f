orbset_test(fpenv_test ${CMAKE_CURRENT_LIST_DIR}/fpenv_test.cpp)
# The software extended arithmetic against the x87 unit: only where both run.
option(ORBSET_LONG_TESTS "Run the long random comparisons of the arithmetic" OFF)
if(ORBSET_PORTABLE AND CMAKE_SYSTEM_PROCESSOR MATCHES "x86_64|AMD64")
  orbset_test(soft_ext_test ${CMAKE_CURRENT_LIST_DIR}/soft_ext_test.cpp)
  target_compile_definitions(soft_ext_test PRIVATE ORBSET_LONG_TESTS=$<BOOL:${ORBSET_LONG_TESTS}>)
endif()
