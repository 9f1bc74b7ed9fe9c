# Installation: the shared library with its headers, CMake package and
# pkg-config file, the programs, manual pages and documents. Only the shared
# library is exported; the object and static archive targets stay internal.
#
#   cmake --install build --prefix /opt/velquor34
#   find_package(velquor34 1.0 REQUIRED)   ->  velquor34::velquor34_api
#   pkg-config --cflags --libs velquor34
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(VQ34_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/velquor34)

# The public include directory, from the source tree while building and from
# the installed prefix for users of the package.
set_property(TARGET velquor34_api PROPERTY INTERFACE_INCLUDE_DIRECTORIES
  $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/include> $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
set_property(TARGET velquor34_api PROPERTY EXPORT_NAME velquor34_api)

install(TARGETS velquor34_api EXPORT velquor34Targets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime NAMELINK_COMPONENT development)
# The whole public include tree: velquor34_api.h and velquor34/*.h.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
  COMPONENT development FILES_MATCHING PATTERN "*.h")

# The programs find the library next to them (../lib) when installed.
file(RELATIVE_PATH _vq34_bin_to_lib ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_LIBDIR})
if(TARGET vq34)
  set_property(TARGET vq34 PROPERTY INSTALL_RPATH "$ORIGIN/${_vq34_bin_to_lib}")
  install(TARGETS vq34 RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime)
endif()
if(TARGET velquor34d)
  install(TARGETS velquor34d RUNTIME DESTINATION ${CMAKE_INSTALL_SBINDIR} COMPONENT server)
endif()

install(EXPORT velquor34Targets NAMESPACE velquor34:: DESTINATION ${VQ34_CMAKE_DIR}
  FILE velquor34Targets.cmake COMPONENT development)
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/velquor34Config.cmake.in
  ${PROJECT_BINARY_DIR}/velquor34Config.cmake INSTALL_DESTINATION ${VQ34_CMAKE_DIR}
  PATH_VARS CMAKE_INSTALL_BINDIR CMAKE_INSTALL_SBINDIR)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/velquor34ConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/velquor34Config.cmake ${PROJECT_BINARY_DIR}/velquor34ConfigVersion.cmake
  DESTINATION ${VQ34_CMAKE_DIR} COMPONENT development)

# pkg-config: the prefix is found from the .pc file's own place, so the
# file stays right for any --prefix given at install time.
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}" OR IS_ABSOLUTE "${CMAKE_INSTALL_INCLUDEDIR}")
  set(VQ34_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
  set(VQ34_PC_LIBDIR "${CMAKE_INSTALL_FULL_LIBDIR}")
  set(VQ34_PC_INCLUDEDIR "${CMAKE_INSTALL_FULL_INCLUDEDIR}")
else()
  file(RELATIVE_PATH _vq34_up "/p/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/p")
  string(REGEX REPLACE "/$" "" _vq34_up "${_vq34_up}")
  set(VQ34_PC_PREFIX "\${pcfiledir}/${_vq34_up}")
  set(VQ34_PC_LIBDIR "\${prefix}/${CMAKE_INSTALL_LIBDIR}")
  set(VQ34_PC_INCLUDEDIR "\${prefix}/${CMAKE_INSTALL_INCLUDEDIR}")
endif()
configure_file(${PROJECT_SOURCE_DIR}/cmake/velquor34.pc.in ${PROJECT_BINARY_DIR}/velquor34.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/velquor34.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig
  COMPONENT development)

# Manual pages and documents.
install(FILES ${PROJECT_SOURCE_DIR}/docs/man/vq34.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT runtime)
install(FILES ${PROJECT_SOURCE_DIR}/docs/man/velquor34d.8 DESTINATION ${CMAKE_INSTALL_MANDIR}/man8 COMPONENT server)
file(GLOB _vq34_docs ${PROJECT_SOURCE_DIR}/docs/*.md)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/CHANGELOG.md ${PROJECT_SOURCE_DIR}/LICENSE
  ${_vq34_docs} ${PROJECT_SOURCE_DIR}/docs/velquor34d.service
  DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT runtime)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples COMPONENT development
  PATTERN "build*" EXCLUDE)

# HTML reference of the public header (docs target), when Doxygen is there.
find_package(Doxygen QUIET)
if(DOXYGEN_FOUND)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/Doxyfile.in ${PROJECT_BINARY_DIR}/Doxyfile @ONLY)
  add_custom_target(docs COMMAND ${DOXYGEN_EXECUTABLE} ${PROJECT_BINARY_DIR}/Doxyfile
    WORKING_DIRECTORY ${PROJECT_BINARY_DIR} COMMENT "HTML reference in ${PROJECT_BINARY_DIR}/docs/html"
    VERBATIM)
  install(DIRECTORY ${PROJECT_BINARY_DIR}/docs/html/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/html
    COMPONENT development OPTIONAL)
else()
  add_custom_target(docs COMMAND ${CMAKE_COMMAND} -E echo
    "docs: doxygen was not found; install it (apt-get install doxygen) and run cmake again" VERBATIM)
endif()
