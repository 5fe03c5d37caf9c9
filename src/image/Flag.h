#pragma once
// A language's flag, as the picker shows it.
#include <string_view>

#include "image/Image32.h"

namespace kadrix {

// No flag needs more; a larger picture only costs memory and time (a 4096 x
// 4096 one decodes to 64 MiB), so it is refused before it is decoded.
inline constexpr int kMaxFlagSide = 1024;

// The PNG decoded and brought to exactly width x height; only that cell is
// kept, the full picture is dropped at once. Throws Error ("PNG error: ...")
// for a damaged file and for a picture wider or taller than kMaxFlagSide.
Image32 DecodeFlag(std::string_view png, int width, int height);

}  // namespace kadrix
