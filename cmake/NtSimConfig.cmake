# The simulated Windows machine and the class-library stand-in, for programs written
# against win32/win32.h. Targets:
#   NtSim::winsim   the Win32 subset over a machine folder (sim/sim.h attaches to one)
#   NtSim::afx      the class-library stand-in
include("${CMAKE_CURRENT_LIST_DIR}/NtSimTargets.cmake")
