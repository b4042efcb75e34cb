// The classic Windows NT 4.0 look, painted over the GDI primitives of win32/gdi.h: the
// one place where the window system's bevels, button faces, check marks, etched lines,
// embossed text and glyphs are drawn. The standard controls (controls.cpp), the frames
// and captions and the message boxes paint through these. Internal to sim_user.
//
// Every routine draws in the logical coordinates of the device context it is given, in
// the system colours of the classic scheme (GetSysColor), and leaves the context's
// objects, colours and background mode as it found them.
#pragma once

#include "win32/win32.h"

namespace sim::user::classic {

// ---- Bevels --------------------------------------------------------------------------------

// The two-pixel bevels of the classic look, outer line then inner line:
//   Raised       window frames, raised panels: 3DLIGHT / 3DDKSHADOW outside,
//                3DHILIGHT / 3DSHADOW inside (top-left / bottom-right)
//   RaisedSoft   push buttons and caption buttons: 3DHILIGHT / 3DDKSHADOW outside,
//                3DLIGHT / 3DSHADOW inside
//   Sunken       client edges, check boxes, combo fields: 3DSHADOW / 3DHILIGHT outside,
//                3DDKSHADOW / 3DLIGHT inside
//   Etched       group boxes, etched statics: 3DSHADOW / 3DHILIGHT outside,
//                3DHILIGHT / 3DSHADOW inside
//   ThinSunken   SS_SUNKEN, status fields: one line, 3DSHADOW / 3DHILIGHT
//   ThinRaised   one line, 3DHILIGHT / 3DSHADOW
enum class Bevel { Raised, RaisedSoft, Sunken, Etched, ThinSunken, ThinRaised };

// Draws the bevel along the inside of rc; returns what is left inside it.
RECT DrawBevel(HDC hdc, const RECT& rc, Bevel bevel);
// The etched line of SS_ETCHEDHORZ (3DSHADOW over 3DHILIGHT, along the top of rc) and of
// SS_ETCHEDVERT (3DSHADOW left of 3DHILIGHT, along the left of rc).
enum class Orientation { Horizontal, Vertical };
void DrawEtchedLine(HDC hdc, const RECT& rc, Orientation orientation);

// ---- Push buttons --------------------------------------------------------------------------

enum class FaceState {
    Normal,  // raised
    Pressed, // BST_PUSHED: a 3DDKSHADOW frame around a flat 3DSHADOW frame
};
enum class FaceFrame {
    None,    // an ordinary push button
    Default, // BS_DEFPUSHBUTTON (or the dialog's current default): a black outer frame
};

// Fills rc with COLOR_3DFACE and draws a push button's face; returns the content area
// (inside the edges), moved one pixel right and down when pressed, as NT shifts the
// label of a pressed button. Caption buttons use it too.
RECT DrawButtonFace(HDC hdc, const RECT& rc, FaceState state, FaceFrame frame);
// The focus rectangle of a push button whose content area DrawButtonFace returned.
RECT PushButtonFocusRect(const RECT& content);

// ---- Text ----------------------------------------------------------------------------------

enum class TextLook {
    Normal,   // in the DC's text colour, background mode as the DC has it
    Disabled, // embossed: COLOR_3DHILIGHT one pixel right and down, then COLOR_3DSHADOW
};

// DrawTextA in the font selected into hdc, with the look; format as DrawTextA's. With
// DT_CALCRECT it only measures, as DrawTextA does. Returns DrawTextA's height.
int DrawLabel(HDC hdc, LPCSTR text, RECT& rc, UINT format, TextLook look);

// The dotted focus rectangle (DrawFocusRect) around rc.
void DrawFocus(HDC hdc, const RECT& rc);

// ---- Check boxes and radio buttons ---------------------------------------------------------

constexpr int kCheckSize = 13; // the box and the radio circle's cell, both 13 x 13

enum class Mark { Unchecked, Checked, Indeterminate };
enum class MarkState {
    Normal,  // white inside
    Pushed,  // pressed by the mouse or space bar: 3DFACE inside
    Disabled // 3DFACE inside, the mark in 3DSHADOW
};

// A sunken 13 x 13 box with its black check mark (a grey one when indeterminate) at
// (x, y).
void DrawCheckBox(HDC hdc, int x, int y, Mark mark, MarkState state);
// A sunken round 12 x 12 radio button with its black dot, in the 13 x 13 cell at (x, y).
void DrawRadioButton(HDC hdc, int x, int y, bool checked, MarkState state);

// ---- Group boxes ---------------------------------------------------------------------------

// An etched frame whose top line runs through the middle of the text's first line, the
// text (if any) drawn from 8 pixels in on the background brush; in the DC's font.
void DrawGroupBox(HDC hdc, const RECT& rc, LPCSTR text, HBRUSH background, TextLook look,
                  UINT textFormat);

// ---- Glyphs --------------------------------------------------------------------------------

enum class Arrow { Up, Down, Left, Right };
// The solid triangle of a scroll-bar or combo-box button (7 pixels wide at its base for
// buttons of 16 pixels; smaller for smaller buttons), centred in rc, in colour.
void DrawArrowGlyph(HDC hdc, const RECT& rc, Arrow arrow, COLORREF colour);

// A combo box's drop button (a push-button face with a down arrow) in rc; pressed while
// the list is dropped, grey arrow when disabled.
void DrawComboButton(HDC hdc, const RECT& rc, bool pressed, bool disabled);

// A scroll bar's arrow button (a soft raised face, flat when pressed) with its arrow.
void DrawScrollArrowButton(HDC hdc, const RECT& rc, Arrow arrow, bool pressed, bool disabled);

// ---- Colours -------------------------------------------------------------------------------

// One undeletable brush per system colour (GetSysColorBrush's).
HBRUSH SysBrush(int index);
// Fills rc with one pixel of a system colour per pixel (a convenience over FillRect).
void FillSys(HDC hdc, const RECT& rc, int index);

} // namespace sim::user::classic
