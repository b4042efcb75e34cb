// mainwnd.h : the full-screen background window behind the setup's pages.
//
// CMainWnd is the application's main window: a maximized frame without a caption bar,
// painted with a vertical gradient from blue at the top to black at the bottom, with the
// application's title in large white italic letters and a black shadow at the top left.
// On palette displays it owns a logical palette of the gradient's shades and takes part
// in the system's palette negotiation. Closing it (Alt+F4, the system menu) does not end
// the setup: after a confirmation it marks the installation as failed, and the running
// step or the next page ends the run.
#pragma once

#include "afx/afxwin.h"
#include "afx/gdiobj.h"

// What the background window needs of the application object: the title it shows
// (m_strTitle), whether the run is a batch run (m_bBatch), and a way to mark the
// installation as failed (clearing m_bSuccess). The setup application implements it
// beside CWinApp; the window finds it on AfxGetApp(). Without it the window shows no
// title, is shown maximized, and a confirmed close changes nothing.
class CMainWndSite {
public:
    virtual ~CMainWndSite() {}
    virtual LPCTSTR GetMainWndTitle() const = 0;
    virtual BOOL IsBatchRun() const = 0;
    virtual void MarkInstallFailed() = 0;
};

// A logical palette under construction: a heap buffer in LOGPALETTE layout (version,
// 16-bit entry count, then the entries). It starts with one entry; every SetSize
// reallocates the buffer to 4 + 4 x entries bytes and sets the version (0x300) and the
// count. A failed reallocation throws the library's memory exception and keeps the
// buffer as it was.
class CLogPalette {
public:
    CLogPalette();
    ~CLogPalette();
    CLogPalette(const CLogPalette&) = delete;
    CLogPalette& operator=(const CLogPalette&) = delete;

    // Entries already there keep their colours; new ones are black. A count outside
    // 0 .. 65535 (the range of the buffer's count) is refused.
    void SetSize(int nEntries);
    int GetSize() const { return m_pLogPal->palNumEntries; }
    // All entries of the system's default palette (the stock DEFAULT_PALETTE, 20 colours
    // on standard systems), which the palette of any device starts with.
    void LoadDefaultPalette(CDC* pDC);
    // An index outside the palette is refused.
    void SetEntry(int nIndex, BYTE red, BYTE green, BYTE blue, BYTE flags = 0);
    const PALETTEENTRY& GetEntry(int nIndex) const;

    LPLOGPALETTE GetLogPalette() const { return m_pLogPal; }
    operator LPLOGPALETTE() const { return m_pLogPal; }

protected:
    LPLOGPALETTE m_pLogPal;
};

// Fills pPalette (an empty palette object) with the device's default colours followed by
// as many shades from crStart towards crEnd as the device's palette has room for. On a
// device without a palette (SIZEPALETTE no larger than the default palette) the object
// stays empty.
void CreateGradientPalette(CDC* pDC, CPalette* pPalette, COLORREF crStart, COLORREF crEnd);

// Fills lpRect with one-pixel rows from crStart at the top towards crEnd, one solid brush
// per row; the colours are palette-relative (PALETTERGB) when bPaletteRelative is set.
void FillGradient(CDC* pDC, LPCRECT lpRect, BOOL bPaletteRelative, COLORREF crStart,
                  COLORREF crEnd);

// Writes lpszText in white at the top left of the context, in the face at nPointSize
// points, bold and italic as asked, over a black copy moved right and down when bShadow
// is set. The context's font, text colour and background mode are restored.
void DrawTitleText(CDC* pDC, LPCTSTR lpszText, LPCTSTR lpszFaceName, int nPointSize, BOOL bBold,
                   BOOL bItalic, BOOL bShadow);

class CMainWnd : public CFrameWnd {
    DECLARE_DYNAMIC(CMainWnd)
public:
    CMainWnd();
    ~CMainWnd() override;

    // Registers the window's class, creates the window and shows it maximized (minimized
    // for a batch run). FALSE when the window could not be created; the object has then
    // deleted itself, as a frame does when its window goes.
    BOOL CreateAndShow();
    // Realizes the gradient palette in the window's context, and repaints the window when
    // that changed the system palette.
    void RealizeBackgroundPalette();

    // The gradient palette: NULL until the window is created, empty on displays without
    // a palette.
    CPalette* m_pPalette;
    // The last activation state WM_ACTIVATEAPP reported: palette-relative colours while
    // the application is active, plain ones otherwise.
    BOOL m_bAppActive;

protected:
    afx_msg void OnPaint();
    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
    afx_msg void OnDestroy();
    afx_msg void OnActivateApp(BOOL bActive, DWORD dwThreadID);
    afx_msg void OnPaletteChanged(CWnd* pFocusWnd);
    afx_msg BOOL OnQueryNewPalette();
    afx_msg void OnClose();

    DECLARE_MESSAGE_MAP()
};
