# What the companion programs share: the output that replaces a file only
# when complete and writes devices, pipes and open files in place.
if(NOT TARGET orbset_companion)
  return()  # the companion programs are not built
endif()

orbset_test(companion_output_test ${CMAKE_CURRENT_LIST_DIR}/companion_output_test.cpp)
target_link_libraries(companion_output_test PRIVATE orbset_companion orbset_e2e)

# The command line every companion reads alike: the reader, and the three
# programs run side by side.
orbset_test(companion_cli_test ${CMAKE_CURRENT_LIST_DIR}/companion_cli_test.cpp)
target_link_libraries(companion_cli_test PRIVATE orbset_cli orbset_e2e)
target_compile_definitions(companion_cli_test PRIVATE ORBSET_CHECK_EXE="$<TARGET_FILE:orbset-check>"
                                                      ORBSET_DECK_EXE="$<TARGET_FILE:orbset-deck>"
                                                      ORBSET_EXPORT_EXE="$<TARGET_FILE:orbset-export>")
add_dependencies(companion_cli_test orbset-check orbset-deck orbset-export)
