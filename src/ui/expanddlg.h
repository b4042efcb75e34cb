// expanddlg.h : CExpandDialog, a modal dialog with a part that folds out.
//
// The template holds the dialog at its full size and two controls: a fold marker
// (IDC_FOLDMARKER 123, usually a hidden frame) whose bottom-right corner is the
// bottom-right corner of the folded dialog's client area, and a fold button (IDC_MORE
// 119, may be hidden). The dialog opens folded in; the button folds it out and in and
// swaps ">>" and "<<" in its text ("&More>>" reads "&More<<" while folded out). Controls
// outside the folded part are disabled while it is folded in, so the keyboard cannot
// reach them.
#pragma once

#include "afx/afxwin.h"

class CExpandDialog : public CDialog {
    DECLARE_DYNAMIC(CExpandDialog)
public:
    CExpandDialog(UINT nIDTemplate, CWnd* pParentWnd);

    // TRUE while the dialog has its full size.
    BOOL m_bExpanded;
    // The full dialog's window rectangle (screen coordinates), taken at initialisation.
    RECT m_rectFull;

    // The platform's initialisation, then the full size is noted and the dialog folded
    // in. TRUE.
    BOOL OnInitDialog() override;
    // Folds the dialog in or out, keeping its top-left corner; the button text stays.
    void ToggleDetails();

protected:
    // IDC_MORE: ToggleDetails, then ">>" and "<<" swap places in the button text.
    afx_msg void OnMore();

    DECLARE_MESSAGE_MAP()
};
