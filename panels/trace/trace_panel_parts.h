#pragma once

// What the trace panel's source files share: the row edits' ids, the index bar's range, the
// scroll codes and the number texts.

#include <cstdio>
#include <string>

#include "framework/messages.h"
#include "framework/types.h"
#include "resources/resource_ids.h"

namespace trace_panel {

inline constexpr int kRowHexIds[3] = {IDC_ROW1_HEX, IDC_ROW2_HEX, IDC_ROW3_HEX};

// Index scroll positions are kept within this range; longer traces are scaled onto it.
inline constexpr int kIndexBarMax = 32767;

// `value` formatted with a printf format for one long ("%ld").
inline std::string Format(const char* format, long value) {
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

inline bool IsUpCode(UINT code) {
    return code == SB_LINEUP || code == SB_PAGEUP || code == SB_TOP;
}
inline bool IsDownCode(UINT code) {
    return code == SB_LINEDOWN || code == SB_PAGEDOWN || code == SB_BOTTOM;
}

}  // namespace trace_panel
