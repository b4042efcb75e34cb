# The simulated Windows machine and the class-library stand-in, for programs written
# against win32/win32.h. Targets:
#   NtSim::winsim   the Win32 subset over a machine folder (sim/sim.h attaches to one)
#   NtSim::afx      the class-library stand-in
# sim_gdi links FreeType; sim_display links libpng and SDL2.
include(CMakeFindDependencyMacro)
find_dependency(Freetype)
find_dependency(PNG)
find_dependency(SDL2)
include("${CMAKE_CURRENT_LIST_DIR}/NtSimTargets.cmake")
