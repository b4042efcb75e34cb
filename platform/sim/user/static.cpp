// STATIC: text, icons, bitmaps, frames and rectangles.
#include "sim/user/controls.h"

#include "sim/user/classic.h"
#include "sim/user/images.h"

namespace sim::user {

using namespace controls;

namespace {

// One of these belongs to each static window and is reached through Data<StaticData>. The handles
// are borrowed: SetIcon and SetBitmap give the old one back to their caller and delete nothing.
struct StaticData : ControlData {
    HICON icon = nullptr;
    HBITMAP bitmap = nullptr; // SS_BITMAP
};

// The types under SS_TYPEMASK are numbers, not flags. SS_LEFT is 0, so a bit test could not find
// it, and the masked value is compared whole.
bool HasText(DWORD style) {
    const DWORD t = style & SS_TYPEMASK;
    return t == SS_LEFT || t == SS_CENTER || t == SS_RIGHT || t == SS_SIMPLE ||
           t == SS_LEFTNOWORDWRAP;
}

// An icon or bitmap static's text names its picture: a resource name, or 0xFF and the
// id's two bytes. The window name a window is created with holds those three bytes when it
// starts with 0xFF (the dialog manager passes an ordinal title so, and NT reads it so);
// a text set later is read only as far as it goes, so a short "\xFF" is no ordinal and
// nothing past its end is read.
LPCSTR PictureName(LPCSTR name, bool creationName) {
    // Null and empty names mean no picture. This must come before name[0] is looked at.
    if (!name || !*name)
        return nullptr;
    // Where char is signed, 0xFF reads as -1 and would not equal 0xFF without the cast.
    if (static_cast<BYTE>(name[0]) != 0xFF)
        return name;
    // The order matters: name[2] is read once name[1] is known not to be the terminator. The id 5
    // is 0xFF 05 00, so it passes as a creation name, but as a later text it stops here at its
    // zero byte.
    if (!creationName && (name[1] == '\0' || name[2] == '\0'))
        return nullptr;
    // The low byte comes first: 0xFF 34 12 gives 0x1234. The BYTE casts keep a byte of 0x80 or
    // more from spreading its sign over the high bits. The result is an id dressed as a pointer,
    // for the Load functions and not for reading as a string.
    return MAKEINTRESOURCEA(
        static_cast<WORD>(static_cast<BYTE>(name[1]) | (static_cast<BYTE>(name[2]) << 8)));
}

HICON IconFromName(Window* w, LPCSTR name, bool creationName) {
    const LPCSTR picture = PictureName(name, creationName);
    // Null stands both for no name and for a failed load, and SetIcon takes it as "show no icon".
    return picture ? LoadIconA(w->instance, picture) : nullptr;
}

HICON SetIcon(Window* w, HICON icon) {
    auto& d = Data<StaticData>(w);
    const HICON old = d.icon;
    d.icon = icon;
    // The window takes the system's icon size, whatever size the icon has. Clearing the icon
    // leaves the size alone, and so do the two styles that keep the program's own rectangle.
    if (icon && !(w->style & (SS_CENTERIMAGE | SS_REALSIZEIMAGE)))
        SetWindowPos(w->hwnd, nullptr, 0, 0, GetSystemMetrics(SM_CXICON),
                     GetSystemMetrics(SM_CYICON), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // A new icon in a window that already has the right size would bring no repaint by itself.
    InvalidateRect(w->hwnd, nullptr, TRUE);
    return old;
}

HBITMAP BitmapFromName(Window* w, LPCSTR name, bool creationName) {
    const LPCSTR picture = PictureName(name, creationName);
    return picture ? LoadBitmapA(w->instance, picture) : nullptr;
}

// A bitmap static takes the bitmap's size, unless it centres the picture.
HBITMAP SetBitmap(Window* w, HBITMAP bitmap) {
    auto& d = Data<StaticData>(w);
    const HBITMAP old = d.bitmap;
    d.bitmap = bitmap;
    BITMAP bm{};
    // GetObjectA is asked last, when a size is really wanted. If it fails, the handle is still
    // stored and the window keeps its size.
    if (bitmap && !(w->style & (SS_CENTERIMAGE | SS_REALSIZEIMAGE)) &&
        GetObjectA(bitmap, sizeof bm, &bm))
        SetWindowPos(w->hwnd, nullptr, 0, 0, bm.bmWidth, bm.bmHeight,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    InvalidateRect(w->hwnd, nullptr, TRUE);
    return old;
}

namespace paint {

void Static(Window* w, HDC hdc, HBRUSH brush, const StaticData& d) {
    const RECT area = ClientArea(w);
    const DWORD type = w->style & SS_TYPEMASK;
    switch (type) {
    case SS_LEFT:
    case SS_CENTER:
    case SS_RIGHT:
    case SS_LEFTNOWORDWRAP:
    case SS_SIMPLE: {
        Fill(hdc, area, brush, COLOR_3DFACE);
        // DT_LEFT is 0, so left-aligned text needs no flag of its own. SS_LEFTNOWORDWRAP adds
        // nothing here, and its lines break just at the text's own line ends.
        UINT format = DT_EXPANDTABS;
        if (type == SS_CENTER)
            format |= DT_CENTER | DT_WORDBREAK;
        else if (type == SS_RIGHT)
            format |= DT_RIGHT | DT_WORDBREAK;
        else if (type == SS_LEFT)
            format |= DT_WORDBREAK;
        else if (type == SS_SIMPLE)
            format |= DT_SINGLELINE;
        if (w->style & SS_NOPREFIX)
            format |= DT_NOPREFIX;
        // DT_VCENTER works only together with DT_SINGLELINE, so word breaking has to go.
        // SS_CENTER, for example, ends as DT_EXPANDTABS, DT_CENTER, DT_SINGLELINE and DT_VCENTER.
        if ((w->style & SS_CENTERIMAGE) && type != SS_SIMPLE)
            format = (format & ~static_cast<UINT>(DT_WORDBREAK)) | DT_SINGLELINE | DT_VCENTER;
        // A disabled simple static keeps its colour, as documented.
        const auto look = Enabled(w) || type == SS_SIMPLE ? classic::TextLook::Normal
                                                          : classic::TextLook::Disabled;
        RECT rc = area;
        classic::DrawLabel(hdc, w->text.c_str(), rc, format, look);
        return;
    }
    case SS_ICON: {
        Fill(hdc, area, brush, COLOR_3DFACE);
        if (!d.icon)
            return;
        int x = 0, y = 0;
        if (w->style & SS_CENTERIMAGE) {
            // Centring needs the icon's real size; the system size stands in when the lookup finds
            // nothing.
            const IconImage* image = LookupIcon(d.icon);
            const int cx = image ? image->width : GetSystemMetrics(SM_CXICON);
            const int cy = image ? image->height : GetSystemMetrics(SM_CYICON);
            // The area starts at 0, 0, so its right edge is its width. A 32-pixel icon in 100
            // pixels goes to x = 34, and in 20 pixels to x = -6, cut evenly at both sides.
            x = (area.right - cx) / 2;
            y = (area.bottom - cy) / 2;
        }
        // Zero width and height without DI_DEFAULTSIZE draw the icon at its own size.
        DrawIconEx(hdc, x, y, d.icon, 0, 0, 0, nullptr, DI_NORMAL);
        return;
    }
    case SS_BITMAP: {
        Fill(hdc, area, brush, COLOR_3DFACE);
        BITMAP bm{};
        // The background is filled by now, so a static without a usable bitmap shows as an empty
        // area.
        if (!d.bitmap || !GetObjectA(d.bitmap, sizeof bm, &bm))
            return;
        int x = 0, y = 0;
        if (w->style & SS_CENTERIMAGE) {
            x = (area.right - bm.bmWidth) / 2;
            y = (area.bottom - bm.bmHeight) / 2;
        }
        const HDC mem = CreateCompatibleDC(hdc);
        const HGDIOBJ old = SelectObject(mem, d.bitmap);
        BitBlt(hdc, x, y, bm.bmWidth, bm.bmHeight, mem, 0, 0, SRCCOPY);
        // The program's bitmap must leave the memory context before that is deleted, as a bitmap
        // can be selected into just one context at a time.
        SelectObject(mem, old);
        DeleteDC(mem);
        return;
    }
    // The rectangles and frames of Windows 4.0 programs are in the 3D colours.
    case SS_BLACKRECT:
        classic::FillSys(hdc, area, COLOR_3DDKSHADOW);
        return;
    case SS_GRAYRECT:
        classic::FillSys(hdc, area, COLOR_3DSHADOW);
        return;
    case SS_WHITERECT:
        classic::FillSys(hdc, area, COLOR_3DHILIGHT);
        return;
    case SS_BLACKFRAME:
        // FrameRect draws a border one pixel wide and leaves the inside as it was.
        FrameRect(hdc, &area, classic::SysBrush(COLOR_3DDKSHADOW));
        return;
    case SS_GRAYFRAME:
        FrameRect(hdc, &area, classic::SysBrush(COLOR_3DSHADOW));
        return;
    case SS_WHITEFRAME:
        FrameRect(hdc, &area, classic::SysBrush(COLOR_3DHILIGHT));
        return;
    case SS_ETCHEDHORZ:
        classic::DrawEtchedLine(hdc, area, classic::Orientation::Horizontal);
        return;
    case SS_ETCHEDVERT:
        classic::DrawEtchedLine(hdc, area, classic::Orientation::Vertical);
        return;
    case SS_ETCHEDFRAME:
        classic::DrawBevel(hdc, area, classic::Bevel::Etched);
        return;
    default:
        // SS_OWNERDRAW, SS_USERITEM, SS_ENHMETAFILE: nothing of ours to draw.
        return;
    }
}

} // namespace paint

} // namespace

LRESULT CALLBACK StaticProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    LRESULT r;
    Window* w = Control(h, msg, wp, lp, r);
    // Without a window to work on, Control has already put the answer in r.
    if (!w)
        return r;
    const DWORD type = w->style & SS_TYPEMASK;
    switch (msg) {
    case WM_NCCREATE: {
        // NT's statics wear SS_SUNKEN as the static edge of the non-client area.
        if (w->style & SS_SUNKEN)
            w->exStyle |= WS_EX_STATICEDGE;
        const auto* cs = reinterpret_cast<const CREATESTRUCTA*>(lp);
        // The handle is just stored here, and WM_CREATE does the sizing. Returning at once keeps
        // the picture's name from DefWindowProcA, which would treat it as a caption. A name that
        // loads nothing still lets the creation go on.
        if (type == SS_ICON) {
            Data<StaticData>(w).icon = IconFromName(w, cs ? cs->lpszName : nullptr, true);
            return TRUE;
        }
        if (type == SS_BITMAP) {
            Data<StaticData>(w).bitmap = BitmapFromName(w, cs ? cs->lpszName : nullptr, true);
            return TRUE;
        }
        return DefWindowProcA(h, msg, wp, lp);
    }
    case WM_CREATE:
        // Passing the stored handle back in changes no picture; it is done for the resize in
        // SetIcon.
        if (type == SS_ICON && Data<StaticData>(w).icon)
            SetIcon(w, Data<StaticData>(w).icon);
        if (type == SS_BITMAP && Data<StaticData>(w).bitmap)
            SetBitmap(w, Data<StaticData>(w).bitmap);
        return 0;
    case WM_NCHITTEST:
        // HTTRANSPARENT passes the mouse on to the window beneath, so a plain label does not
        // swallow clicks meant for what it lies on.
        return (w->style & SS_NOTIFY) ? HTCLIENT : HTTRANSPARENT;
    case WM_GETDLGCODE:
        return DLGC_STATIC;
    case WM_LBUTTONDOWN:
        if (w->style & SS_NOTIFY)
            Notify(w, STN_CLICKED);
        return 0;
    case STM_SETICON:
        return reinterpret_cast<LRESULT>(SetIcon(w, reinterpret_cast<HICON>(wp)));
    case STM_GETICON:
        return reinterpret_cast<LRESULT>(Data<StaticData>(w).icon);
    case STM_SETIMAGE:
        // STM_SETIMAGE has the kind in wp and the handle in lp, while STM_SETICON has its handle
        // in wp.
        if (wp == 0 /* IMAGE_BITMAP */)
            return reinterpret_cast<LRESULT>(SetBitmap(w, reinterpret_cast<HBITMAP>(lp)));
        if (wp != 1 /* IMAGE_ICON */)
            return 0;
        return reinterpret_cast<LRESULT>(SetIcon(w, reinterpret_cast<HICON>(lp)));
    case STM_GETIMAGE:
        if (wp == 0 /* IMAGE_BITMAP */)
            return reinterpret_cast<LRESULT>(Data<StaticData>(w).bitmap);
        return wp == 1 ? reinterpret_cast<LRESULT>(Data<StaticData>(w).icon) : 0;
    case WM_SETTEXT:
        if (type == SS_ICON) {
            // A text that names no icon gives null here and so clears the picture.
            SetIcon(w, IconFromName(w, reinterpret_cast<LPCSTR>(lp), false));
            return TRUE;
        }
        // The text is stored before the repaint is asked for, as painting reads it from the
        // window.
        DefWindowProcA(h, msg, wp, lp);
        InvalidateRect(h, nullptr, TRUE);
        return TRUE;
    case WM_PAINT:
        // Frames, rectangles and etched lines paint in system colours without asking.
        Paint(w, HasText(w->style) || type == SS_ICON || type == SS_BITMAP ? WM_CTLCOLORSTATIC : 0,
              [](Window* pw, HDC hdc, HBRUSH brush) {
                  paint::Static(pw, hdc, brush, Data<StaticData>(pw));
              });
        return 0;
    default:
        return DefWindowProcA(h, msg, wp, lp);
    }
}

} // namespace sim::user
