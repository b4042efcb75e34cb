// insertdisk.h : CInsertDisketteDialog, the prompt for a diskette whose file is missing
// (template 113).
//
// Folded, the dialog shows the prompt, the diskette icon, OK and Cancel; the lower part
// (the explanation, the location field and Browse) stays folded away. OK ends the dialog
// only once the file is present in the location; otherwise the dialog flashes, beeps and
// folds out its lower part, so that a person whose files are elsewhere can type their
// folder or pick it with Browse (the folder chooser).
#pragma once

#include "engine/pathname.h"
#include "ui/expanddlg.h"

class CInsertDisketteDialog : public CExpandDialog {
public:
    CInsertDisketteDialog(const CPathName& pathMissing, int nDiskette, CWnd* pParent = NULL);

    CString m_strLocation;   // edit 1001: the folder the file is looked for in
    CPathName m_pathMissing; // the full path of the missing file
    int m_nDiskette;

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;

protected:
    void OnOK() override;
    // Browse: the folder chooser on the location, the controls read before and written
    // back after.
    afx_msg void OnBrowse();

    DECLARE_MESSAGE_MAP()
};
