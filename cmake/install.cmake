# What `cmake --install` puts under the prefix, in three components, and
# the Debian packages `cpack -G DEB` makes of them:
#   programs  orbset       the programs, their manual pages (gzipped), the
#                          documentation the README points to
#   dev       liborbset-dev  the public headers, liborbset.a and the CMake
#                          package for find_package(orbset) and orbset::orbset
#   python    python3-orbset the Python module, where it is built
# Each package carries the copyright file in /usr/share/doc/<package>/.
include(CMakePackageConfigHelpers)

# The project's address until it has a public home: one place, used by the
# packages' Maintainer and Homepage fields and by the copyright file.
set(ORBSET_PACKAGE_CONTACT "orbset developers <orbset@example.org>"
    CACHE STRING "The Maintainer of the Debian packages (name <address>)")
set(ORBSET_HOMEPAGE "${PROJECT_HOMEPAGE_URL}" CACHE STRING "The Homepage of the Debian packages")

set(ORBSET_PROGRAMS_PACKAGE orbset)
set(ORBSET_DEV_PACKAGE liborbset-dev)
set(ORBSET_PYTHON_PACKAGE python3-orbset)

# The programs.
install(TARGETS orbset RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT programs)
set(ORBSET_COMPANION_PROGRAMS "")
foreach(program orbset-check orbset-deck orbset-export)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT programs)
    list(APPEND ORBSET_COMPANION_PROGRAMS ${program})
  endif()
endforeach()

# The library, one archive, and its public headers. The general solver's
# header stays out until its library is exported with its LAPACK
# dependency: a header without its library would only fail at link time.
install(TARGETS orbset_library EXPORT orbsetTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT dev)
install(DIRECTORY include/orbset DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT dev
        PATTERN general.hpp EXCLUDE)

set(ORBSET_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/orbset)
install(EXPORT orbsetTargets NAMESPACE orbset:: DESTINATION ${ORBSET_CMAKE_DIR} COMPONENT dev)
configure_package_config_file(cmake/orbsetConfig.cmake.in
  ${PROJECT_BINARY_DIR}/orbsetConfig.cmake INSTALL_DESTINATION ${ORBSET_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/orbsetConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/orbsetConfig.cmake ${PROJECT_BINARY_DIR}/orbsetConfigVersion.cmake
        DESTINATION ${ORBSET_CMAKE_DIR} COMPONENT dev)

# The copyright file, in each package's documentation directory.
configure_file(packaging/copyright.in ${PROJECT_BINARY_DIR}/packaging/copyright @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/packaging/copyright
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${ORBSET_PROGRAMS_PACKAGE} COMPONENT programs)
install(FILES ${PROJECT_BINARY_DIR}/packaging/copyright
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${ORBSET_DEV_PACKAGE} COMPONENT dev)
if(TARGET orbset_python)
  install(FILES ${PROJECT_BINARY_DIR}/packaging/copyright
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${ORBSET_PYTHON_PACKAGE} COMPONENT python)
endif()

if(ORBSET_DOCS)
  # The manual pages of the programs that are built, compressed as man
  # reads them and Debian ships them (-n: no name or time stamp, so the
  # same page gives the same bytes).
  find_program(ORBSET_GZIP gzip REQUIRED)
  set(pages orbset.1 orbset.5)
  foreach(program ${ORBSET_COMPANION_PROGRAMS})
    list(APPEND pages ${program}.1)
  endforeach()
  set(compressed_pages "")
  foreach(page ${pages})
    set(out ${PROJECT_BINARY_DIR}/man/${page})
    add_custom_command(OUTPUT ${out}.gz
      COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/man/${page} ${out}
      COMMAND ${ORBSET_GZIP} -9nf ${out}
      DEPENDS ${PROJECT_SOURCE_DIR}/man/${page}
      COMMENT "Compressing the manual page ${page}"
      VERBATIM)
    list(APPEND compressed_pages ${out}.gz)
    string(REGEX REPLACE ".*\\." "" section ${page})
    install(FILES ${out}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section} COMPONENT programs)
  endforeach()
  add_custom_target(orbset_man_pages ALL DEPENDS ${compressed_pages})

  # The README with what it points to: the bundled deck and its map, and
  # the pictures and example of docs/.
  install(FILES README.md DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT programs)
  install(FILES examples/ORBSET.DAT examples/ORBSET.map
          DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples COMPONENT programs)
  install(DIRECTORY docs/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs COMPONENT programs)
endif()

# The Debian packages, one per component.
set(CPACK_PACKAGE_NAME orbset)
set(CPACK_PACKAGE_VENDOR "orbset developers")
# Each package's synopsis is the first line of its own description below:
# CPack puts the project's summary before that line unless the summary is
# CPack's own default.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${CMAKE_PROJECT_NAME} built using CMake")
set(CPACK_PACKAGE_CONTACT "${ORBSET_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${ORBSET_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${ORBSET_HOMEPAGE}")
set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The programs and the Python module stripped (the program's exported
# symbols, which its signal end's backtrace names, are in the dynamic
# symbol table and stay).
set(CPACK_STRIP_FILES ON)
# The libraries the programs and the module load, found by dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Besides those: the general solver loads LAPACKE, and the LAPACK and BLAS
# behind it, when it first runs, where dpkg-shlibdeps cannot see them.
set(orbset_general_depends "")
if(TARGET orbset_general)
  set(orbset_general_depends "liblapacke, libopenblas0")
  set(CPACK_DEBIAN_PROGRAMS_PACKAGE_DEPENDS "${orbset_general_depends}")
endif()

set(CPACK_COMPONENTS_ALL programs dev)
set(CPACK_DEBIAN_PROGRAMS_PACKAGE_NAME ${ORBSET_PROGRAMS_PACKAGE})
set(CPACK_DEBIAN_PROGRAMS_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PROGRAMS_DESCRIPTION "Simple Hueckel molecular-orbital calculations - programs
orbset reads a card deck of pi systems (ORBSET.DAT) and writes the report
of each one's orbital energies, coefficients and bond orders (ORBSET.OUT).
orbset-check checks a deck; orbset-deck writes decks from SMILES and SD
files through RDKit; orbset-export gives JSON, CSV and SVG of every block.")

set(CPACK_DEBIAN_DEV_PACKAGE_NAME ${ORBSET_DEV_PACKAGE})
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEV_DESCRIPTION "Simple Hueckel molecular-orbital calculations - C++ library
The static library liborbset.a, its headers and its CMake package
(find_package(orbset), target orbset::orbset): a block solved in
process, with the bits of orbset's report, on any number of threads.")

if(TARGET orbset_python)
  list(APPEND CPACK_COMPONENTS_ALL python)
  set(CPACK_DEBIAN_PYTHON_PACKAGE_NAME ${ORBSET_PYTHON_PACKAGE})
  set(CPACK_DEBIAN_PYTHON_PACKAGE_SECTION python)
  # The module is built for one version of the system Python and imports
  # numpy; from_mol takes RDKit's molecules.
  math(EXPR next_minor "${ORBSET_PYTHON_VERSION_MINOR} + 1")
  set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS
      "python3 (>= ${ORBSET_PYTHON_VERSION_MAJOR}.${ORBSET_PYTHON_VERSION_MINOR}), python3 (<< ${ORBSET_PYTHON_VERSION_MAJOR}.${next_minor}), python3-numpy")
  if(orbset_general_depends)
    string(APPEND CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS ", ${orbset_general_depends}")
  endif()
  set(CPACK_DEBIAN_PYTHON_PACKAGE_SUGGESTS python3-rdkit)
  set(CPACK_DEBIAN_PYTHON_DESCRIPTION "Simple Hueckel molecular-orbital calculations - Python 3 module
The module orbset: solve, solve_many, read_deck and run as in the C++
library, and from_smiles and from_mol, which type a structure as
orbset-deck does.")
endif()
include(CPack)
