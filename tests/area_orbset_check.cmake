# The deck checker: agreement with the program on every deck, the mistakes it
# must find and where, and the command as a user runs it.
orbset_test(check_deck_test ${CMAKE_CURRENT_LIST_DIR}/check_deck_test.cpp)
target_link_libraries(check_deck_test PRIVATE orbset_check_lib orbset_e2e)

orbset_test(check_cli_test ${CMAKE_CURRENT_LIST_DIR}/check_cli_test.cpp)
target_link_libraries(check_cli_test PRIVATE orbset_e2e)
target_compile_definitions(check_cli_test PRIVATE ORBSET_CHECK_EXE="$<TARGET_FILE:orbset-check>")
add_dependencies(check_cli_test orbset-check)

# Every manual page renders without a single warning.
find_program(GROFF groff)
if(GROFF)
  add_test(NAME man_pages_render
           COMMAND ${CMAKE_CURRENT_LIST_DIR}/man_pages_render.sh ${GROFF} ${PROJECT_SOURCE_DIR}/man)
else()
  message(WARNING "groff not found: the manual pages are not checked (apt-get install groff)")
endif()
