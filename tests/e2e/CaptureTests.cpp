/*
 * End-to-end tests of a capture that check where its image lands: a BMP or JPEG file, the
 * clipboard, an error box, or a file under a new name beside taken ones. Each test starts the
 * program with its own [Screenshot] settings and selects an area over the patterned test window.
 * Most then draw a stroke, wait for the pattern to show through, press Enter and wait on the
 * outcome. Some reach the tray menu's Copy to clipboard > Last screenshot to check that it rereads
 * the saved file.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "core/Error.h"
#include "e2e/CaptureScene.h"
#include "e2e/E2e.h"
#include "image/Bmp.h"
#include "image/Jpeg.h"

using namespace e2e;

namespace {

// The scene is default-constructed with origin (0, 0), so these tests run on the monitor at the
// desktop's top-left corner.
struct CaptureFixture : testing::Test, CaptureScene {};

}  // namespace

TEST_F(CaptureFixture, EnterSavesTheAreaUnderTheSelectionAsBmp) {
    // FormatSaveInFile=1 gives a BMP here, and 0 gives a JPEG in the next test, as the extension
    // checks show.
    Start("SaveInFile=1\r\nUploadOnServer=0\r\nFormatSaveInFile=1\r\n");
    OpenAndSelect();
    DrawStroke();
    // Enter is pressed only once the pattern shows through the frame, so the screen under the
    // selection is back to the window beneath.
    ASSERT_TRUE(PatternShowsThrough());
    Press(VK_RETURN);
    const std::wstring file = WaitForShot();
    ASSERT_FALSE(file.empty());
    EXPECT_TRUE(file.ends_with(L".bmp"));
    ASSERT_TRUE(WaitFor([&] { return !IsWindowVisible(k.MainWindow()); }));
    ExpectShotOfTheArea(kadrix::DecodeBmp(ReadFile(file)));
}

TEST_F(CaptureFixture, StrokesGoIntoTheJpegInRed) {
    Start("SaveInFile=1\r\nUploadOnServer=0\r\nFormatSaveInFile=0\r\n");
    OpenAndSelect();
    DrawStroke();
    ASSERT_TRUE(PatternShowsThrough());
    Press(VK_RETURN);
    const std::wstring file = WaitForShot();
    ASSERT_TRUE(file.ends_with(L".jpg"));
    std::string bytes;
    // A JPEG ends with the marker FF D9, so reading until it appears waits for a file still being
    // written.
    ASSERT_TRUE(WaitFor([&] { return !(bytes = ReadFile(file)).empty() && bytes.ends_with("\xFF\xD9"); }));
    const auto image = kadrix::DecodeJpeg(bytes);
    ASSERT_EQ(image.Width(), kArea.right - kArea.left);
    ASSERT_EQ(image.Height(), kArea.bottom - kArea.top);
    // On the stroke: red; far from it: the window beneath, within JPEG's loss.
    const COLORREF onStroke = PixelOf(image, 350 - kArea.left, 320 - kArea.top);
    // Pixel (350, 320) lies mid-stroke (OnStroke spans x 296 to 404, y 316 to 324); the loose
    // bounds allow for JPEG's loss.
    EXPECT_GT(GetRValue(onStroke), 200);
    EXPECT_LT(GetGValue(onStroke), 60);
    long diff = 0;
    int counted = 0;
    // Image rows 0 to 39 are screen rows 251 to 290, well above the stroke, so they are compared
    // with the pattern alone, its green pixel at (260, 260) included.
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < image.Width(); ++x) {
            const COLORREF got = PixelOf(image, x, y), want = PatternAt(kArea.left + x, kArea.top + y);
            diff += std::abs(GetRValue(got) - GetRValue(want)) + std::abs(GetGValue(got) - GetGValue(want)) +
                    std::abs(GetBValue(got) - GetBValue(want));
            ++counted;
        }
    }
    // diff sums the R, G and B differences, so dividing by counted * 3 gives the mean per channel,
    // which must stay below 12 of 255.
    EXPECT_LT(diff / (counted * 3.0), 12.0);
}

TEST_F(CaptureFixture, WithoutFileAndUploadTheClipboardGetsTheBitmap) {
    Start("SaveInFile=0\r\nUploadOnServer=0\r\n");
    OpenAndSelect();
    DrawStroke();
    ASSERT_TRUE(PatternShowsThrough());
    Press(VK_RETURN);
    // With no file and no upload the bitmap goes to the clipboard, which Start emptied, so
    // CF_BITMAP appearing is the capture's result.
    ASSERT_TRUE(WaitFor([&] { return IsClipboardFormatAvailable(CF_BITMAP) != FALSE; }));
    ASSERT_TRUE(OpenClipboard(nullptr));
    HBITMAP bitmap = static_cast<HBITMAP>(GetClipboardData(CF_BITMAP));
    ASSERT_NE(bitmap, nullptr);
    int width = 0, height = 0;
    const auto pixels = BitmapPixels(bitmap, width, height);
    CloseClipboard();
    // Every pixel is the pattern or the stroke, as in a saved screenshot.
    kadrix::Image24 image(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Each DWORD holds blue in the low byte, then green, then red, which is the B, G, R
            // byte order Image24 rows use, as PixelOf reads them.
            const DWORD p = pixels[static_cast<size_t>(y) * width + x];
            std::uint8_t* out = image.Row(y) + x * 3;
            out[0] = p & 0xFF, out[1] = (p >> 8) & 0xFF, out[2] = (p >> 16) & 0xFF;
        }
    }
    ExpectShotOfTheArea(image);
    // With saving off, nothing is written to the shots folder.
    EXPECT_TRUE(Shots().empty());
}

TEST_F(CaptureFixture, UnwritableFolderReportsTheErrorAndTouchesNothing) {
    // Start does not create the subfolder "missing\deeper\", so saving into it must fail.
    Start("SaveInFile=1\r\nUploadOnServer=0\r\nFormatSaveInFile=1\r\n", "missing\\deeper\\");
    // A text marker put on the clipboard now shows afterwards that the failed capture left the
    // clipboard as it was.
    ASSERT_TRUE(OpenClipboard(other->Handle()));
    EmptyClipboard();
    const wchar_t marker[] = L"marker";
    // sizeof marker counts the terminating null (7 wide characters, 14 bytes), which
    // CF_UNICODETEXT text needs.
    HGLOBAL text = GlobalAlloc(GMEM_MOVEABLE, sizeof marker);
    memcpy(GlobalLock(text), marker, sizeof marker);
    GlobalUnlock(text);
    SetClipboardData(CF_UNICODETEXT, text);
    CloseClipboard();

    OpenAndSelect();
    Press(VK_RETURN);
    const auto boxes = TakeBoxes(k.Pid());
    ASSERT_FALSE(boxes.empty());
    EXPECT_TRUE(boxes[0].text.starts_with(L"Cannot create file \"" + shots + L"missing\\deeper\\")) << "box text";
    EXPECT_FALSE(IsWindowVisible(k.MainWindow()));
    EXPECT_TRUE(Shots().empty());
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_UNICODETEXT));
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_BITMAP));
}

namespace {

// Right-clicks the tray icon and picks Copy to clipboard > Last screenshot.
void ChooseCopyLastScreenshot() {
    HWND menu = OpenTrayMenu();
    ASSERT_NE(menu, nullptr);
    // In the layout "i-ii-iii" row 2 is the second item, Copy to clipboard; in the submenu's "ii",
    // row 1 is its second item, Last screenshot.
    ClickMenuRow(menu, "i-ii-iii", 2);
    // Two visible menus mean the submenu has opened, and NewestMenu then finds it at the top of
    // the z-order.
    ASSERT_TRUE(WaitFor([] { return OpenMenus() == 2; })) << "the submenu did not open";
    ClickMenuRow(NewestMenu(), "ii", 1);
}

// When the clipboard cannot be opened or holds no bitmap, the result is empty and width and height
// stay as given.
std::vector<DWORD> ClipboardBitmapPixels(int& width, int& height) {
    std::vector<DWORD> pixels;
    if (!OpenClipboard(nullptr)) return pixels;
    if (HBITMAP bitmap = static_cast<HBITMAP>(GetClipboardData(CF_BITMAP))) pixels = BitmapPixels(bitmap, width, height);
    CloseClipboard();
    return pixels;
}

}  // namespace

TEST_F(CaptureFixture, CopyLastScreenshotRereadsTheFile) {
    // With uploading on, the image is saved and uploaded but not put on the clipboard, as the
    // check below requires.
    Start("SaveInFile=1\r\nUploadOnServer=1\r\nFormatSaveInFile=1\r\n");
    OpenAndSelect();
    DrawStroke();
    Press(VK_RETURN);
    const std::wstring file = WaitForShot();
    ASSERT_TRUE(WaitFor([&] { return !IsWindowVisible(k.MainWindow()); }));
    std::string bytes;
    // A BMP's file and info headers take 54 bytes, so a larger file has begun to hold pixels.
    ASSERT_TRUE(WaitFor([&] { return (bytes = ReadFile(file)).size() > 54; }));
    const auto saved = kadrix::DecodeBmp(bytes);
    // With no clipboard to feed, the grab goes straight into 24-bit pixels: the same picture.
    ExpectShotOfTheArea(saved);
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_BITMAP)) << "with uploading on the image is not put on the clipboard";
    // No upload service is set: the upload says so in its own box.
    const auto uploadBox = TakeBoxes(k.Pid());
    ASSERT_FALSE(uploadBox.empty());
    EXPECT_NE(uploadBox[0].text.find(L"[Upload]"), std::wstring::npos);

    ChooseCopyLastScreenshot();
    ASSERT_TRUE(WaitFor([&] { return IsClipboardFormatAvailable(CF_BITMAP) != FALSE; }));
    int width = 0, height = 0;
    const auto pixels = ClipboardBitmapPixels(width, height);
    ASSERT_EQ(width, saved.Width());
    ASSERT_EQ(height, saved.Height());
    int wrong = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const COLORREF c = PixelOf(saved, x, y);
            // A COLORREF holds red in its low byte and the clipboard pixel holds it in bits 16 to
            // 23, so the channels are rebuilt in that order and the top byte is masked off below.
            const DWORD want = (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
            if ((pixels[y * width + x] & 0xFFFFFF) != want) ++wrong;
        }
    }
    EXPECT_EQ(wrong, 0);

    // Once the file is gone the command reports it and leaves the clipboard alone.
    ASSERT_TRUE(DeleteFileW(file.c_str()));
    ChooseCopyLastScreenshot();
    const auto boxes = TakeBoxes(k.Pid());
    ASSERT_FALSE(boxes.empty());
    EXPECT_TRUE(boxes[0].text.starts_with(L"Cannot open file \"" + file + L"\". ")) << "box text";
    // The bitmap from the first copy is still there: the failed command did not empty the
    // clipboard.
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_BITMAP));
}

TEST_F(CaptureFixture, AScreenshotOfTheSameSecondNeverReplacesAnother) {
    Start("SaveInFile=1\r\nUploadOnServer=0\r\nFormatSaveInFile=1\r\n");
    // Files of earlier captures hold the names of the coming minute.
    SYSTEMTIME now;
    GetLocalTime(&now);
    FILETIME t;
    SystemTimeToFileTime(&now, &t);
    std::vector<std::wstring> taken;
    // Sixty names, one per second from now, cover whatever second the capture falls in during the
    // coming minute.
    for (int s = 0; s < 60; ++s) {
        ULARGE_INTEGER at{{t.dwLowDateTime, t.dwHighDateTime}};
        // A FILETIME counts 100-nanosecond units, so 10000000 is one second; FileTimeToSystemTime
        // then carries a step past a minute, hour or day boundary into the name.
        at.QuadPart += static_cast<ULONGLONG>(s) * 10000000ull;
        const FILETIME f{at.LowPart, at.HighPart};
        SYSTEMTIME st;
        FileTimeToSystemTime(&f, &st);
        wchar_t name[64];
        swprintf(name, 64, L"%04u.%02u.%02u %02u-%02u-%02u.bmp", st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute,
                 st.wSecond);
        taken.push_back(name);
        WriteFile(shots + name, "an earlier screenshot");
    }
    OpenAndSelect();
    Press(VK_RETURN);
    // Exactly one file is added and, as the loop below checks, none of the earlier ones is
    // overwritten.
    ASSERT_TRUE(WaitFor([&] { return Shots().size() == taken.size() + 1; }));
    for (const auto& name : taken) EXPECT_EQ(ReadFile(shots + name), "an earlier screenshot");
    std::wstring added;
    for (const auto& name : Shots()) {
        if (std::find(taken.begin(), taken.end(), name) == taken.end()) added = name;
    }
    // The taken name gets " (2)" before the extension instead of replacing the file.
    EXPECT_TRUE(added.ends_with(L" (2).bmp")) << std::string(added.begin(), added.end());
    // The last screenshot is the file actually written.
    ChooseCopyLastScreenshot();
    EXPECT_TRUE(WaitFor([&] { return IsClipboardFormatAvailable(CF_BITMAP) != FALSE; }));
    // No error box means Last screenshot found the " (2)" file, the one the capture actually
    // wrote.
    EXPECT_TRUE(MessageBoxes(k.Pid()).empty());
}
