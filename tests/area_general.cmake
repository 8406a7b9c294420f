# The general solver (π systems of any size): closed-form spectra and an
# independent dense solver (Eigen).
if(TARGET orbset_general)
  find_package(Eigen3 3.3 REQUIRED NO_MODULE)
  orbset_test(general_solver_test ${CMAKE_CURRENT_LIST_DIR}/general_solver_test.cpp)
  target_link_libraries(general_solver_test PRIVATE orbset_general Eigen3::Eigen)
endif()
