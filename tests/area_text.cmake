# Text to numbers and numbers to text: the deck's field grammar, the exact
# decimal conversion, the field renderings and the report writer.
orbset_test(numbers_test ${CMAKE_CURRENT_LIST_DIR}/numbers_test.cpp)
orbset_test(decimal_test ${CMAKE_CURRENT_LIST_DIR}/decimal_test.cpp)
orbset_test(fields_test ${CMAKE_CURRENT_LIST_DIR}/fields_test.cpp)
orbset_test(report_test ${CMAKE_CURRENT_LIST_DIR}/report_test.cpp)
