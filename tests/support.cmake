add_library(orbset_e2e STATIC ${CMAKE_CURRENT_LIST_DIR}/e2e.cpp)
target_compile_definitions(orbset_e2e PRIVATE ORBSET_EXE="$<TARGET_FILE:orbset>")
target_include_directories(orbset_e2e PUBLIC ${CMAKE_CURRENT_LIST_DIR})
