// The class library: everything but the collections, which are in afx/afxcoll.h.
//
// A stand-in for the real class library's afx.h, written against win32/win32.h alone.
// See platform/afx/README.md for what it covers and where it differs.
#pragma once

#include "win32/win32.h"

#include "afx/base.h"
#include "afx/cstring.h"
#include "afx/exceptions.h"
#include "afx/file.h"
#include "afx/module.h"
#include "afx/object.h"
#include "afx/stdiofile.h"
#include "afx/time.h"
