# Text to numbers and numbers to text: the deck's fields (their grammar and
# values, plain and fast forms), the report's fields (plain, scalar and AVX2
# forms) and the report writer.
orbset_test(deck_fields_test ${CMAKE_CURRENT_LIST_DIR}/deck_fields_test.cpp)
orbset_test(report_fields_test ${CMAKE_CURRENT_LIST_DIR}/report_fields_test.cpp)
orbset_test(report_test ${CMAKE_CURRENT_LIST_DIR}/report_test.cpp)
