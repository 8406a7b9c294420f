# What the companion programs share: the output that replaces a file only
# when complete and writes devices, pipes and open files in place.
if(NOT TARGET orbset_companion)
  return()  # the companion programs are not built
endif()

orbset_test(companion_output_test ${CMAKE_CURRENT_LIST_DIR}/companion_output_test.cpp)
target_link_libraries(companion_output_test PRIVATE orbset_companion orbset_e2e)
