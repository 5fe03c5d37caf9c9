/*
 * Decodes a flag's PNG under the flag size cap and scales it to the cell.
 */
#include "image/Flag.h"

#include "image/Png.h"
#include "image/Scale32.h"

namespace kadrix {

Image32 DecodeFlag(std::string_view png, int width, int height) {
    return ScaleImage32(DecodePng(png, kMaxFlagSide), width, height);
}

}  // namespace kadrix
