# What `cmake --install` puts under the prefix, and the Debian package made
# from the same files by `cpack -G DEB`: the programs, the man pages, the
# library with its public headers, and a CMake package for
# find_package(orbset) and the target orbset::orbset.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

# Each program with its manual page; the companions that are built.
install(TARGETS orbset RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES man/orbset.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES man/orbset.5 DESTINATION ${CMAKE_INSTALL_MANDIR}/man5)
set(ORBSET_COMPANION_PROGRAMS "")
foreach(program orbset-check orbset-deck orbset-export)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    install(FILES man/${program}.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    list(APPEND ORBSET_COMPANION_PROGRAMS ${program})
  endif()
endforeach()

install(TARGETS orbset_common orbset_kernels orbset_run orbset_core
        EXPORT orbsetTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
        INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
# The general solver's header stays out until its library is exported with
# its LAPACK dependency: a header without its library would only fail at
# link time.
install(DIRECTORY include/orbset DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} PATTERN general.hpp EXCLUDE)

set(ORBSET_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/orbset)
install(EXPORT orbsetTargets NAMESPACE orbset:: DESTINATION ${ORBSET_CMAKE_DIR})
configure_package_config_file(cmake/orbsetConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/orbsetConfig.cmake INSTALL_DESTINATION ${ORBSET_CMAKE_DIR})
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/orbsetConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/orbsetConfig.cmake
              ${CMAKE_CURRENT_BINARY_DIR}/orbsetConfigVersion.cmake
        DESTINATION ${ORBSET_CMAKE_DIR})

install(FILES README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES examples/ORBSET.DAT DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)

set(CPACK_PACKAGE_NAME orbset)
set(CPACK_PACKAGE_VENDOR "orbset developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Simple Hueckel molecular-orbital calculations for pi-electron systems")
set(CPACK_PACKAGE_CONTACT "orbset developers <orbset@localhost>")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
# The libraries the programs load, found by dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_GENERATOR DEB)
include(CPack)
