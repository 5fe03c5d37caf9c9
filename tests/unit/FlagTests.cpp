// A flag is decoded straight to the picker's cell, and a picture larger than
// any flag needs is refused before its pixels are decoded.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include <png.h>

#include "core/Error.h"
#include "core/Utf.h"
#include "image/Flag.h"

namespace kadrix {
namespace {

// An opaque picture, left half red and right half blue, as libpng writes it.
std::string WriteFlag(int width, int height) {
    std::vector<std::uint8_t> pixels(static_cast<size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = pixels.data() + (static_cast<size_t>(y) * width + x) * 4;
            const bool left = x < width / 2;
            p[0] = left ? 0 : 255;  // B
            p[1] = 0;
            p[2] = left ? 255 : 0;  // R
            p[3] = 255;
        }
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_BGRA;
    png_alloc_size_t size = 0;
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr)) return {};
    std::string out(size, '\0');
    if (!png_image_write_to_memory(&image, out.data(), &size, 0, pixels.data(), 0, nullptr)) return {};
    out.resize(size);
    return out;
}

TEST(DecodeFlag, GivesOnlyTheCellUpToTheLargestFlag) {
    struct Case {
        int width, height, cellWidth, cellHeight;
    };
    const Case cases[] = {
        {48, 40, 24, 20},
        {kMaxFlagSide, kMaxFlagSide, 24, 20},
        {kMaxFlagSide, 16, 36, 30},  // the cell at 144 DPI
        {12, 10, 48, 40},            // enlarged at 192 DPI
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        const std::string png = WriteFlag(c.width, c.height);
        ASSERT_FALSE(png.empty());
        const Image32 cell = DecodeFlag(png, c.cellWidth, c.cellHeight);
        ASSERT_EQ(cell.Width, c.cellWidth);
        ASSERT_EQ(cell.Height, c.cellHeight);
        ASSERT_EQ(cell.Pixels.size(), static_cast<size_t>(c.cellWidth) * c.cellHeight * 4);
        // Scaled, not cropped: red at the left edge, blue at the right.
        EXPECT_EQ(cell.Pixel(0, c.cellHeight - 1)[2], 255);
        EXPECT_EQ(cell.Pixel(c.cellWidth - 1, 0)[0], 255);
    }
}

TEST(DecodeFlag, RefusesPicturesLargerThanAnyFlagAndBrokenOnes) {
    std::string truncated = WriteFlag(48, 40);
    truncated.resize(truncated.size() / 2);
    const struct {
        const char* name;
        std::string png;
    } cases[] = {
        {"one column too wide", WriteFlag(kMaxFlagSide + 1, 20)},
        {"one row too high", WriteFlag(24, kMaxFlagSide + 1)},
        {"4096 x 4096", WriteFlag(4096, 4096)},
        {"truncated", truncated},
        {"not a PNG", "GIF89a"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            DecodeFlag(c.png, 24, 20);
            ADD_FAILURE() << "decoded";
        } catch (const Error& e) {
            EXPECT_TRUE(Utf16ToUtf8(e.Message()).starts_with("PNG error: ")) << Utf16ToUtf8(e.Message());
        }
    }
}

}  // namespace
}  // namespace kadrix
