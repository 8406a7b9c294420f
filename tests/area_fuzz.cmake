# The fuzz target with a main() of its own, replaying the seed corpus and
# every kept finding as an ordinary test (under the sanitizers in the
# sanitize build).
add_executable(deck_fuzz_replay ${PROJECT_SOURCE_DIR}/fuzz/deck_fuzz.cpp)
target_link_libraries(deck_fuzz_replay PRIVATE orbset_core)
target_compile_definitions(deck_fuzz_replay PRIVATE DECK_FUZZ_REPLAY)
target_compile_options(deck_fuzz_replay PRIVATE ${ORBSET_WARNINGS})
add_test(NAME deck_fuzz_replay
         COMMAND deck_fuzz_replay ${PROJECT_SOURCE_DIR}/fuzz/corpus ${PROJECT_SOURCE_DIR}/fuzz/regressions)
set_tests_properties(deck_fuzz_replay PROPERTIES TIMEOUT 300)

# The property targets, replayed the same way: the fast field reading
# against the plain one, the reader against orbset-check (on the deck
# seeds), the card writer read back.
foreach(t fields check writer)
  add_executable(${t}_fuzz_replay ${PROJECT_SOURCE_DIR}/fuzz/${t}_fuzz.cpp)
  target_link_libraries(${t}_fuzz_replay PRIVATE orbset_check_lib)
  target_compile_definitions(${t}_fuzz_replay PRIVATE FUZZ_REPLAY)
  target_compile_options(${t}_fuzz_replay PRIVATE ${ORBSET_WARNINGS})
  set(seeds ${PROJECT_SOURCE_DIR}/fuzz/properties/${t})
  if(t STREQUAL check)
    set(seeds ${PROJECT_SOURCE_DIR}/fuzz/corpus ${PROJECT_SOURCE_DIR}/fuzz/regressions ${seeds})
  endif()
  add_test(NAME ${t}_fuzz_replay COMMAND ${t}_fuzz_replay ${seeds})
  set_tests_properties(${t}_fuzz_replay PROPERTIES TIMEOUT 300)
endforeach()

# orbset-deck's molecule fuzz targets, replayed the same way: their seeds
# and kept findings, SMILES lines and SD records.
if(TARGET orbset_deck_lib)
  foreach(fmt smiles sd)
    add_executable(${fmt}_fuzz_replay ${PROJECT_SOURCE_DIR}/fuzz/molecule_fuzz.cpp)
    target_link_libraries(${fmt}_fuzz_replay PRIVATE orbset_deck_lib)
    target_compile_definitions(${fmt}_fuzz_replay PRIVATE MOLECULE_FUZZ_REPLAY)
    target_compile_options(${fmt}_fuzz_replay PRIVATE ${ORBSET_WARNINGS})
    add_test(NAME ${fmt}_fuzz_replay
             COMMAND ${fmt}_fuzz_replay ${PROJECT_SOURCE_DIR}/fuzz/molecules/${fmt}
                     ${PROJECT_SOURCE_DIR}/fuzz/molecules/regressions/${fmt})
    # In a sanitizer build, the leaks RDKit's parser makes inside itself are
    # left out as in the fuzz run; a molecule lost by our reader still shows.
    set_tests_properties(${fmt}_fuzz_replay PROPERTIES TIMEOUT 300 ENVIRONMENT
                         "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/fuzz/molecules/lsan.supp")
  endforeach()
  target_compile_definitions(sd_fuzz_replay PRIVATE MOLECULE_FUZZ_SD)
endif()
