// The class library's window classes, as the real library's afxwin.h gathers them:
// everything in afx/afx.h, the message maps, CCmdTarget, CWnd, CDC (a placeholder until
// the drawing module), CWinThread, CWinApp, CFrameWnd, CDialog and dialog data exchange.
#pragma once

#include "afx/afx.h"
#include "afx/afxdlgs.h"

#include "afx/dc.h"
#include "afx/ddx.h"
#include "afx/dialog.h"
#include "afx/frame.h"
#include "afx/msgmap.h"
#include "afx/winapp.h"
#include "afx/wnd.h"
