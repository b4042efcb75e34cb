// pump.h : keeping the windows alive during long steps, and placing windows by screen
// fractions.
#pragma once

#include "afx/afxwin.h"

// Dispatches the messages waiting in the queue and returns when it is empty. A quit
// message is posted again (same exit code) and ends the pumping, so that the main
// message loop still sees it.
void PumpMessages();

// Moves pWnd, keeping its size, so that its centre is at nXNum/nXDen of the width and
// nYNum/nYDen of the height of pRefWnd's window rectangle (the screen when pRefWnd is
// NULL), kept inside that rectangle; coordinates count from 0. No repainting.
void PlaceWindow(CWnd* pWnd, int nXNum, int nXDen, int nYNum, int nYDen, CWnd* pRefWnd);
