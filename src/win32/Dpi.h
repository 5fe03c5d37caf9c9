#pragma once
// The DPI of windows and monitors, asked of the system where it can tell
// (per-monitor aware since Windows 8.1 and 10) and 96 where it cannot, and
// the one scaling rule (core/Dpi.h) at a system DPI.
#include <windows.h>

#include "core/Dpi.h"

namespace kadrix::win {

// The DPI the window is shown at; 96 where the system cannot tell.
UINT WindowDpi(HWND hwnd);
// The effective DPI of a monitor; 96 where the system cannot tell.
UINT MonitorDpi(HMONITOR monitor);
// A size designed at 96 DPI, in pixels at dpi.
inline int ScaleTo(int value96, UINT dpi) { return ScaleToDpi(value96, static_cast<int>(dpi)); }

}  // namespace kadrix::win
