orbset_test(eigen_test ${CMAKE_CURRENT_LIST_DIR}/eigen_test.cpp)
orbset_test(matvec_test ${CMAKE_CURRENT_LIST_DIR}/matvec_test.cpp)
orbset_test(turn_test ${CMAKE_CURRENT_LIST_DIR}/turn_test.cpp)
orbset_test(angle_test ${CMAKE_CURRENT_LIST_DIR}/angle_test.cpp)
# The plain transcription the benchmarks measure against is also the
# reference of the bit-for-bit test.
orbset_test(eigen_bits_test ${CMAKE_CURRENT_LIST_DIR}/eigen_bits_test.cpp
            ${PROJECT_SOURCE_DIR}/bench/eigen_plain.cpp)
target_include_directories(eigen_bits_test PRIVATE ${PROJECT_SOURCE_DIR}/bench)
