# orbset-deck: structures to decks. The end-to-end tests run the built
# orbset-deck (and orbset on its decks) as a user would.
if(TARGET orbset-deck)
  # Debian's rdkit-data: real molecule sets for the run-through test.
  find_path(ORBSET_RDKIT_DATA Data/NCI/first_5K.smi PATHS /usr/share/RDKit /usr/share/rdkit)
  foreach(t structures typing cli sets hostile)
    orbset_test(orbset_deck_${t}_test ${CMAKE_CURRENT_LIST_DIR}/orbset_deck_${t}_test.cpp)
    target_link_libraries(orbset_deck_${t}_test PRIVATE orbset_e2e)
    target_compile_definitions(orbset_deck_${t}_test PRIVATE
      ORBSET_DECK_EXE="$<TARGET_FILE:orbset-deck>"
      RDKIT_DATA_DIR="${ORBSET_RDKIT_DATA}")
    add_dependencies(orbset_deck_${t}_test orbset-deck)
  endforeach()
  # The parts below the command line, linked directly.
  orbset_test(orbset_deck_params_test ${CMAKE_CURRENT_LIST_DIR}/orbset_deck_params_test.cpp)
  target_link_libraries(orbset_deck_params_test PRIVATE orbset_deck_lib)
endif()

# At most 1 % of the NCI first_5K molecules with a pi system skipped for a
# missing parameter in the default set (bench/nci-coverage.md).
if(TARGET orbset-deck AND ORBSET_RDKIT_DATA)
  add_test(NAME nci_coverage
           COMMAND sh ${PROJECT_SOURCE_DIR}/bench/nci-coverage.sh $<TARGET_FILE:orbset-deck>
                   ${ORBSET_RDKIT_DATA}/Data/NCI/first_5K.smi)
endif()
