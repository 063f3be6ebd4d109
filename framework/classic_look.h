#pragma once

#include <string>

#include "framework/dc.h"
#include "framework/types.h"

// The classic grey look, drawn by stateless functions so that controls, owner-drawn widgets
// and pixel tests share them.
namespace classic {

// Raised edge: white/highlight top-left, dark shadow bottom-right (2 pixels), or sunken.
void DrawRaisedEdge(CDC& dc, const CRect& rect);
void DrawSunkenEdge(CDC& dc, const CRect& rect);
// An etched frame (the frame static).
void DrawEtchedFrame(CDC& dc, const CRect& rect);
// A push button face: pressed, focused (dotted focus rectangle), default (black outline).
void DrawPushButton(CDC& dc, const CRect& rect, const std::string& text, const CFont& font,
                    bool pressed, bool focused, bool isDefault, bool enabled);
// A small solid triangle pointing up or down, centred in rect.
void DrawArrow(CDC& dc, const CRect& rect, bool up, bool enabled);
// A dotted 1-pixel rectangle inside rect.
void DrawFocusRect(CDC& dc, const CRect& rect);
// The same dots inverting what lies under them, so that they show on any ground (the
// owner-drawn widgets' dark displays as well as the grey face).
void InvertFocusRect(CDC& dc, const CRect& rect);

}  // namespace classic
