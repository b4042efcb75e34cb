# `cmake --install BUILD --prefix PREFIX` puts the headers, the libraries, `ntsim` and a
# CMake package (NtSim) into a prefix, so that a program written against win32.h builds
# and runs outside this tree.
#
# The package has two parts, each its own export set, so that a console program that needs
# only files, profiles, the registry and services draws in none of the drawing
# libraries' dependencies:
#   NtSimKernelTargets  win32_headers, sim_kernel, sim_advapi   (components kernel, advapi)
#   NtSimTargets        sim_gdi, sim_user, sim_robot, sim_display, winsim, afx
#                       (components winsim, afx; FreeType, libpng and SDL2 are found)
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(NTSIM_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/NtSim)

install(TARGETS win32_headers sim_kernel sim_devices sim_advapi
        EXPORT NtSimKernelTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(TARGETS sim_gdi sim_user sim_shell sim_robot sim_display winsim afx
        EXPORT NtSimTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(TARGETS ntsim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

install(DIRECTORY ${PROJECT_SOURCE_DIR}/platform/win32/
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/win32
        FILES_MATCHING PATTERN "*.h")
install(DIRECTORY ${PROJECT_SOURCE_DIR}/platform/sim/include/sim/
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/sim
        FILES_MATCHING PATTERN "*.h")
install(DIRECTORY ${PROJECT_SOURCE_DIR}/platform/afx/
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/afx
        FILES_MATCHING PATTERN "*.h" PATTERN "tests" EXCLUDE)

install(EXPORT NtSimKernelTargets NAMESPACE NtSim:: DESTINATION ${NTSIM_CMAKE_DIR})
install(EXPORT NtSimTargets NAMESPACE NtSim:: DESTINATION ${NTSIM_CMAKE_DIR})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/NtSimConfig.cmake.in
                              ${CMAKE_BINARY_DIR}/NtSimConfig.cmake
                              INSTALL_DESTINATION ${NTSIM_CMAKE_DIR}
                              PATH_VARS CMAKE_INSTALL_BINDIR)
# 0.x: a program built against 0.1 takes any 0.1.y, not 0.2.
write_basic_package_version_file(${CMAKE_BINARY_DIR}/NtSimConfigVersion.cmake
                                 VERSION ${PROJECT_VERSION} COMPATIBILITY SameMinorVersion)
install(FILES ${CMAKE_BINARY_DIR}/NtSimConfig.cmake
              ${CMAKE_BINARY_DIR}/NtSimConfigVersion.cmake
        DESTINATION ${NTSIM_CMAKE_DIR})
