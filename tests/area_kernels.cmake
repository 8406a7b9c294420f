orbset_test(eigen_test ${CMAKE_CURRENT_LIST_DIR}/eigen_test.cpp)
orbset_test(matvec_test ${CMAKE_CURRENT_LIST_DIR}/matvec_test.cpp)
orbset_test(turn_test ${CMAKE_CURRENT_LIST_DIR}/turn_test.cpp)
orbset_test(chosen_levels_test ${CMAKE_CURRENT_LIST_DIR}/chosen_levels_test.cpp)
# The fast forms against the plain ones: the portable build has none.
if(NOT ORBSET_PORTABLE)
  orbset_test(angle_test ${CMAKE_CURRENT_LIST_DIR}/angle_test.cpp)
  orbset_test(eigen_bits_test ${CMAKE_CURRENT_LIST_DIR}/eigen_bits_test.cpp)
  orbset_test(eigen_lanes_test ${CMAKE_CURRENT_LIST_DIR}/eigen_lanes_test.cpp)
else()
  orbset_test(binary64_test ${CMAKE_CURRENT_LIST_DIR}/binary64_test.cpp)
endif()
# Exported symbols let the signal end's backtrace name the solver's frame.
set_target_properties(eigen_test PROPERTIES ENABLE_EXPORTS ON)
