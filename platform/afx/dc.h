// CDC: a device context object, so far only as far as message handlers need one.
//
// The drawing module (a later piece of work) gives device contexts their pixels and this
// class its drawing members. Until then a CDC wraps the HDC a message carries
// (WM_ERASEBKGND, WM_CTLCOLOR...), and a handler can hand it on with GetSafeHdc().
#pragma once

#include "afx/object.h"

class CDC : public CObject {
    DECLARE_DYNAMIC(CDC)
public:
    CDC() = default;
    ~CDC() override = default;

    // Unlike the real library's, this must not be called through a NULL pointer.
    HDC GetSafeHdc() const { return m_hDC; }
    BOOL Attach(HDC hDC);
    HDC Detach();

    HDC m_hDC = NULL;
    HDC m_hAttribDC = NULL;
};
