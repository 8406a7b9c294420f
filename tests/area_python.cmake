# The Python module, through pytest with the system Python.
if(TARGET orbset_python)
  add_test(NAME python_module
           COMMAND ${ORBSET_PYTHON_EXECUTABLE} -m pytest -q -p no:cacheprovider ${CMAKE_CURRENT_LIST_DIR}/python)
  set_tests_properties(python_module PROPERTIES ENVIRONMENT
    "PYTHONPATH=${ORBSET_PYTHON_MODULE_DIR};ORBSET_SOURCE_DIR=${PROJECT_SOURCE_DIR};ORBSET_EXE=$<TARGET_FILE:orbset>;ORBSET_EXPORT_EXE=$<TARGET_FILE:orbset-export>;ORBSET_DECK_EXE=$<TARGET_FILE:orbset-deck>")
endif()
