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
