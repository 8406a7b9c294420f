# The installed tree and the Debian packages. Not in sanitizer builds, whose
# libraries need the sanitizers' runtime in every program linking them, nor
# in a build without install rules.
if(ORBSET_INSTALL AND NOT ORBSET_SANITIZE AND NOT ORBSET_TSAN)
  string(REPLACE ";" " " ORBSET_COMPANIONS_SPACED "${ORBSET_COMPANION_PROGRAMS}")
  add_test(NAME install.prefix_consumer_and_package
           COMMAND ${CMAKE_COMMAND} -E env CXX=${CMAKE_CXX_COMPILER}
                   "ORBSET_EXTRA_PROGRAMS=${ORBSET_COMPANIONS_SPACED}"
                   "ORBSET_PYTHON=$<$<TARGET_EXISTS:orbset_python>:${ORBSET_PYTHON_EXECUTABLE}>"
                   "ORBSET_GENERAL=$<TARGET_EXISTS:orbset_general>"
                   ${CMAKE_CURRENT_LIST_DIR}/install_test.sh ${PROJECT_BINARY_DIR} ${PROJECT_SOURCE_DIR}
                   ${PROJECT_VERSION})
  set_tests_properties(install.prefix_consumer_and_package PROPERTIES TIMEOUT 300 RUN_SERIAL ON)
endif()

# orbset taken into another project's build by add_subdirectory: only the
# library is built, and the consumer's own files compile without its flags.
if(NOT ORBSET_SANITIZE AND NOT ORBSET_TSAN AND NOT CMAKE_CROSSCOMPILING)
  add_test(NAME install.subproject_consumer
           COMMAND ${CMAKE_COMMAND} -E env CXX=${CMAKE_CXX_COMPILER}
                   ${CMAKE_CURRENT_LIST_DIR}/subproject_test.sh ${PROJECT_SOURCE_DIR}
                   ${CMAKE_CURRENT_BINARY_DIR}/subproject)
  set_tests_properties(install.subproject_consumer PROPERTIES TIMEOUT 600 RUN_SERIAL ON)
endif()
