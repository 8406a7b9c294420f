# The general solver (π systems of any size): closed-form spectra and an
# independent dense solver (Eigen).
if(TARGET orbset_general)
  find_package(Eigen3 3.3 REQUIRED NO_MODULE)
  orbset_test(general_solver_test ${CMAKE_CURRENT_LIST_DIR}/general_solver_test.cpp)
  target_link_libraries(general_solver_test PRIVATE orbset_general Eigen3::Eigen)
endif()

# Run as orbset-export runs it, twice: without a thread count in the
# environment, and with the user's own.
if(TARGET orbset_general)
  add_executable(general_threads_test ${CMAKE_CURRENT_LIST_DIR}/general_threads_test.cpp)
  target_link_libraries(general_threads_test PRIVATE orbset_general GTest::gtest GTest::gtest_main ${CMAKE_DL_LIBS})
  target_compile_options(general_threads_test PRIVATE ${ORBSET_WARNINGS})
  set(no_thread_counts "GOTO_NUM_THREADS=unset:;OMP_NUM_THREADS=unset:")
  add_test(NAME GeneralThreads.ByOrder COMMAND general_threads_test)
  set_tests_properties(GeneralThreads.ByOrder PROPERTIES
    ENVIRONMENT_MODIFICATION "OPENBLAS_NUM_THREADS=unset:;${no_thread_counts}")
  add_test(NAME GeneralThreads.UsersCountStands COMMAND general_threads_test)
  set_tests_properties(GeneralThreads.UsersCountStands PROPERTIES
    ENVIRONMENT_MODIFICATION "OPENBLAS_NUM_THREADS=set:3;${no_thread_counts}")
endif()
