// Counts the class library's failed assertions while alive, and lets the program go on
// after each, so that a test can check both that a bad request asserts and what the
// library then does with it.
#pragma once

#include "afx/base.h"

class AssertCounter {
public:
    AssertCounter() : m_previous(AfxSetAssertFailedHook(&Hook)) { s_count = 0; }
    ~AssertCounter() { AfxSetAssertFailedHook(m_previous); }
    AssertCounter(const AssertCounter&) = delete;
    AssertCounter& operator=(const AssertCounter&) = delete;

    // The assertions that failed since the last call.
    int Take() {
        const int n = s_count;
        s_count = 0;
        return n;
    }

    // What Take() gives after n failed checks: none when NDEBUG compiles ASSERT out.
    static int Expected(int n) {
#ifdef NDEBUG
        (void)n;
        return 0;
#else
        return n;
#endif
    }

private:
    static void Hook(LPCSTR, int, LPCSTR) {
        ++s_count;
    }
    static inline int s_count = 0;
    AFX_ASSERT_FAILED_HOOK m_previous;
};
