// The checks of our win32/*.h against the system's headers that need a running program:
// values made by a cast to a pointer or a handle (HKEY_LOCAL_MACHINE, IDI_HAND, RT_DIALOG
// ...), which the compiler cannot compare. The rest are static_asserts of the same
// generated source (gen_checks.py).
#pragma once

// The first name of ours whose value the system's headers do not share, or nullptr.
const char* RunPointerChecks();
