# Install rules: the shared library and its header, a CMake package
# (find_package(qm_algo_fcu) gives the target qm_algo_fcu::qm_algo_fcu), a
# pkg-config file. tools/CMakeLists.txt installs the fcu program and its manual.
# Every destination comes from GNUInstallDirs, so a packager's
# -DCMAKE_INSTALL_LIBDIR=... or an install with --prefix lands everything together.
include(CMakePackageConfigHelpers)

set(FCU_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/qm_algo_fcu)

install(TARGETS qm_algo_fcu EXPORT qm_algo_fcuTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime NAMELINK_COMPONENT development
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development)
install(FILES ${PROJECT_SOURCE_DIR}/include/qm_algo_fcu.h
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT development)
install(FILES ${PROJECT_SOURCE_DIR}/docs/api.md ${PROJECT_SOURCE_DIR}/docs/memory.md
  DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT development)

install(EXPORT qm_algo_fcuTargets
  NAMESPACE qm_algo_fcu::
  DESTINATION ${FCU_CMAKE_DIR}
  COMPONENT development)
# The same targets for a consumer that points qm_algo_fcu_DIR at this build tree.
export(EXPORT qm_algo_fcuTargets NAMESPACE qm_algo_fcu:: FILE ${PROJECT_BINARY_DIR}/qm_algo_fcuTargets.cmake)
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/qm_algo_fcuConfig.cmake.in
  ${PROJECT_BINARY_DIR}/qm_algo_fcuConfig.cmake
  INSTALL_DESTINATION ${FCU_CMAKE_DIR})
# The interface only grows within a major version: exports are added, never
# changed or removed, so any 1.x library serves a program built for 1.y <= 1.x.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/qm_algo_fcuConfigVersion.cmake
  VERSION ${PROJECT_VERSION}
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/qm_algo_fcuConfig.cmake ${PROJECT_BINARY_DIR}/qm_algo_fcuConfigVersion.cmake
  DESTINATION ${FCU_CMAKE_DIR} COMPONENT development)

# The pkg-config file is written at install time, so that its prefix is the
# one the tree is installed to (cmake --install --prefix DIR included), not
# the one guessed at configure time.
set(FCU_PC_FILE ${PROJECT_BINARY_DIR}/pkgconfig/qm_algo_fcu.pc)
install(CODE "
  set(FCU_PC_TEMPLATE \"${PROJECT_SOURCE_DIR}/cmake/qm_algo_fcu.pc.in\")
  set(FCU_PC_FILE \"${FCU_PC_FILE}\")
  set(FCU_PC_LIBDIR \"${CMAKE_INSTALL_LIBDIR}\")
  set(FCU_PC_INCLUDEDIR \"${CMAKE_INSTALL_INCLUDEDIR}\")
  set(FCU_PC_VERSION \"${PROJECT_VERSION}\")
  include(\"${PROJECT_SOURCE_DIR}/cmake/fcu_write_pc.cmake\")
" COMPONENT development)
install(FILES ${FCU_PC_FILE} DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT development)
