#pragma once
// Display scale: sizes are designed at 96 DPI and scaled to a window's or a
// monitor's DPI by one rule everywhere, the rounding of Win32's MulDiv.
#include <cstdint>

namespace kadrix {

constexpr int kBaseDpi = 96;

// value96 at dpi, rounded half away from zero; a DPI of 0 or less (nothing
// answered) counts as 96.
constexpr int ScaleToDpi(int value96, int dpi) {
    if (dpi <= 0) dpi = kBaseDpi;
    const std::int64_t product = static_cast<std::int64_t>(value96) * dpi;
    const std::int64_t half = kBaseDpi / 2;
    return static_cast<int>((product >= 0 ? product + half : product - half) / kBaseDpi);
}

}  // namespace kadrix
