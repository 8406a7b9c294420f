# orbset-export: what it derives from a block, the formats it writes, and
# the whole program on decks, maps and faulty command lines.
if(NOT TARGET orbset-export)
  return()  # the companion programs are not built
endif()

add_library(orbset_export_support STATIC ${CMAKE_CURRENT_LIST_DIR}/export_support.cpp)
target_include_directories(orbset_export_support PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_compile_options(orbset_export_support PRIVATE ${ORBSET_WARNINGS})
target_link_libraries(orbset_export_support PUBLIC orbset_e2e)

orbset_test(export_derive_test ${CMAKE_CURRENT_LIST_DIR}/export_derive_test.cpp)
target_link_libraries(export_derive_test PRIVATE orbset_export_parts orbset_export_support)

orbset_test(export_format_test ${CMAKE_CURRENT_LIST_DIR}/export_format_test.cpp)
target_link_libraries(export_format_test PRIVATE orbset_export_parts orbset_export_support orbset_e2e)

orbset_test(export_cli_test ${CMAKE_CURRENT_LIST_DIR}/export_cli_test.cpp)
target_link_libraries(export_cli_test PRIVATE orbset_export_parts orbset_export_support orbset_e2e)
target_compile_definitions(export_cli_test PRIVATE ORBSET_EXPORT_EXE="$<TARGET_FILE:orbset-export>")
add_dependencies(export_cli_test orbset-export)
orbset_test(export_pictures_test ${CMAKE_CURRENT_LIST_DIR}/export_pictures_test.cpp)
target_link_libraries(export_pictures_test PRIVATE orbset_export_parts orbset_export_support orbset_e2e)
target_compile_definitions(export_pictures_test PRIVATE ORBSET_EXPORT_EXE="$<TARGET_FILE:orbset-export>")
add_dependencies(export_pictures_test orbset-export)

# With orbset-deck in the build, its decks and maps are exported too.
if(TARGET orbset-deck)
  target_compile_definitions(export_cli_test PRIVATE ORBSET_DECK_EXE="$<TARGET_FILE:orbset-deck>")
  add_dependencies(export_cli_test orbset-deck)
endif()

# Structures a chemist checks first (ions, cumulenes, B-N, the groups of
# the built-in sets' extensions), from SMILES through orbset-deck, orbset
# and orbset-export, against values computed independently.
if(TARGET orbset-deck)
  orbset_test(export_chemistry_test ${CMAKE_CURRENT_LIST_DIR}/export_chemistry_test.cpp)
  target_link_libraries(export_chemistry_test PRIVATE orbset_export_support orbset_e2e)
  target_compile_definitions(export_chemistry_test PRIVATE ORBSET_EXPORT_EXE="$<TARGET_FILE:orbset-export>"
                                                           ORBSET_DECK_EXE="$<TARGET_FILE:orbset-deck>")
  add_dependencies(export_chemistry_test orbset-export orbset-deck)

  orbset_test(export_structures_test ${CMAKE_CURRENT_LIST_DIR}/export_structures_test.cpp)
  target_link_libraries(export_structures_test PRIVATE orbset_export_support orbset_e2e)
  target_compile_definitions(export_structures_test PRIVATE ORBSET_EXPORT_EXE="$<TARGET_FILE:orbset-export>"
                                                            ORBSET_DECK_EXE="$<TARGET_FILE:orbset-deck>")
  add_dependencies(export_structures_test orbset-export orbset-deck)

  # LAPACKE's name without its routines, found first through LD_LIBRARY_PATH.
  add_library(orbset_broken_lapacke SHARED ${CMAKE_CURRENT_LIST_DIR}/broken_lapacke.cpp)
  set_target_properties(orbset_broken_lapacke PROPERTIES OUTPUT_NAME lapacke VERSION 3 SOVERSION 3
                        LIBRARY_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/broken_lapacke)
  target_compile_definitions(export_structures_test PRIVATE
                             ORBSET_BROKEN_LAPACKE_DIR="$<TARGET_FILE_DIR:orbset_broken_lapacke>")
  add_dependencies(export_structures_test orbset_broken_lapacke)
endif()
