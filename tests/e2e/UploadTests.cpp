// Uploads as a user meets them: Enter on a selection with uploading on, the
// service's answer on the clipboard and in a message box, failures in a box
// that names them, and an Exit that never waits for a silent service.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/Utf.h"
#include "e2e/E2e.h"
#include "localisation/IniFile.h"
#include "localisation/InterfaceTexts.h"
#include "localisation/TextDecoding.h"
#include "support/UploadTestService.h"
#include "upload/Connection.h"
#include "upload/HttpReply.h"

using namespace e2e;
using kadrix::test::UploadTestService;
namespace answers = kadrix::test::answers;

namespace {

std::wstring Wide(std::string_view utf8) {
    const std::u16string text = kadrix::Utf8ToUtf16(utf8);
    return std::wstring(text.begin(), text.end());
}

struct UploadFixture : testing::Test {
    std::unique_ptr<Kadrix> program = std::make_unique<Kadrix>();
    Kadrix& K() { return *program; }
    std::wstring shots = K().Dir() + L"shots\\";

    void Start(const std::string& uploadSection, bool saveInFile = true) {
        CreateDirectoryW(shots.c_str(), nullptr);
        PutTextOnClipboard(L"before");
        K().WriteSettings("[Main]\r\nShowHint=0\r\nLanguageFile=English.ini\r\n[Screenshot]\r\nSavePath=" + std::string(shots.begin(), shots.end()) +
                          "\r\nSaveInFile=" + (saveInFile ? "1" : "0") + "\r\nUploadOnServer=1\r\nFormatSaveInFile=0\r\n" + uploadSection);
        K().StartAndWaitReady();
    }

    void Capture(int shift = 0) { SelectAndEnter(K().MainWindow(), shift); }

    // A message text of the installed language file the settings name.
    std::wstring LanguageText(kadrix::InterfaceText text) {
        const auto ini = kadrix::IniFile::Parse(kadrix::DecodeText(ReadFile(K().Dir() + L"Languages\\English.ini"),
                                                                   kadrix::NoBomEncoding::Utf8, 0));
        const std::u16string value = kadrix::ReadMessageText(ini, text);
        return std::wstring(value.begin(), value.end());
    }

    // The success box: the language's caption and text. (Its flags cannot be
    // read from outside under Wine, which shows MB_TOPMOST boxes without the
    // topmost style and keeps icon handles per process.)
    void ExpectSuccessBox(const MessageBoxInfo& box) {
        EXPECT_EQ(box.title, LanguageText(kadrix::InterfaceText::UploadScreenshotOnServer_Caption));
        EXPECT_EQ(box.text, LanguageText(kadrix::InterfaceText::UploadScreenshotOnServer_SuccessfulUpload));
    }

    std::string SavedFile() {
        WIN32_FIND_DATAW found;
        HANDLE h = FindFirstFileW((shots + L"*.jpg").c_str(), &found);
        if (h == INVALID_HANDLE_VALUE) return {};
        FindClose(h);
        return ReadFile(shots + found.cFileName);
    }

    // The tray menu's "copy last address".
    void CopyLastAddress() {
        HWND menu = OpenTrayMenu();
        ASSERT_NE(menu, nullptr);
        ClickMenuRow(menu, "i-ii-iii", 2);
        ASSERT_TRUE(WaitFor([] { return OpenMenus() == 2; })) << "the submenu did not open";
        ClickMenuRow(NewestMenu(), "ii", 0);
        ASSERT_TRUE(WaitFor([] { return OpenMenus() == 0; }));
    }
};

// The JPEG of a recorded request: the one part's content.
std::string PostedJpeg(const std::string& request) {
    const size_t start = request.find("\xFF\xD8");
    const size_t end = request.rfind("\r\n--");
    return start == std::string::npos || end == std::string::npos || end < start ? std::string()
                                                                                  : request.substr(start, end - start);
}

}  // namespace

TEST_F(UploadFixture, EnterUploadsTheSavedJpegAndTheAddressGoesToTheClipboard) {
    UploadTestService service;
    service.Answer(answers::Address("http://127.0.0.1/shots/first.jpg"));
    Start("[Upload]\r\nHost=127.0.0.1:" + std::to_string(service.Port()) + "\r\n");
    Capture();
    ASSERT_TRUE(service.WaitForRequests(1, 20s));
    ASSERT_TRUE(WaitFor([&] { return MessageBoxes(K().Pid()).size() == 1; }, 20s)) << "the upload showed no box";
    ExpectSuccessBox(MessageBoxes(K().Pid())[0]);
    EXPECT_EQ(TakeBoxes(K().Pid()).size(), 1u);
    EXPECT_EQ(ClipboardText(), L"http://127.0.0.1/shots/first.jpg");
    const std::string saved = SavedFile();
    ASSERT_FALSE(saved.empty());
    EXPECT_TRUE(PostedJpeg(service.Requests()[0]) == saved) << "the service got other bytes than the file holds";
    EXPECT_NE(service.Requests()[0].find("Content-Length: " + std::to_string(saved.size() + 216) + "\r\n"),
              std::string::npos);

    // Copy last address puts it there again.
    PutTextOnClipboard(L"something else");
    CopyLastAddress();
    EXPECT_TRUE(WaitFor([] { return ClipboardText() == L"http://127.0.0.1/shots/first.jpg"; }));
}

TEST_F(UploadFixture, FailuresAreShownAndLeaveTheClipboardAlone) {
    UploadTestService service;
    service.Answer(answers::RefusalUtf8("Файл не принят"));
    using kadrix::InterfaceText;
    const std::wstring failed = LanguageText(InterfaceText::UploadScreenshotOnServer_ErrorUpload) + L"\r\n";
    // The whole text of each box: the language's lines and the cause.
    struct Case {
        const char* name;
        std::string upload;
        std::wstring text;   // the box's text starts with this
        bool whole = true;   // and is exactly this
    };
    const Case cases[] = {
        {"refusal", "[Upload]\r\nHost=127.0.0.1:" + std::to_string(service.Port()) + "\r\n", L"Файл не принят"},
        {"refused connection", "[Upload]\r\nHost=127.0.0.1:1\r\n", failed + L"Socket Error # 10061\r\n", false},
        {"no host", "", failed + LanguageText(InterfaceText::UploadScreenshotOnServer_NoHost)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case its own program and settings.
        program = std::make_unique<Kadrix>();
        shots = K().Dir() + L"shots\\";
        Start(c.upload);
        Capture();
        const auto boxes = TakeBoxes(K().Pid());
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].title, LanguageText(InterfaceText::UploadScreenshotOnServer_Caption));
        if (c.whole) {
            EXPECT_EQ(boxes[0].text, c.text);
        } else {
            EXPECT_EQ(boxes[0].text.rfind(c.text, 0), 0u) << Narrow(boxes[0].text);
        }
        EXPECT_EQ(boxes[0].text.find(L"Ошибка."), std::wstring::npos) << "the marker is not shown";
        EXPECT_EQ(ClipboardText(), L"before");
        // No address was stored: copy last address says there is none.
        CopyLastAddress();
        EXPECT_EQ(TakeBoxes(K().Pid()).size(), 1u);
        EXPECT_EQ(ClipboardText(), L"before");
    }
}

TEST_F(UploadFixture, AFailedUploadWithSavingOffKeepsTheScreenshotInTheSaveFolder) {
    UploadTestService service;
    service.Answer(answers::NotFound());
    Start("[Upload]\r\nHost=127.0.0.1:" + std::to_string(service.Port()) + "\r\n", false);
    Capture();
    ASSERT_TRUE(service.WaitForRequests(1, 20s));
    const auto boxes = TakeBoxes(K().Pid());
    ASSERT_EQ(boxes.size(), 1u);
    const std::string kept = SavedFile();
    ASSERT_FALSE(kept.empty()) << "the screenshot was lost";
    EXPECT_TRUE(PostedJpeg(service.Requests()[0]) == kept) << "the kept file is not what was to be uploaded";
    EXPECT_NE(boxes[0].text.find(L"HTTP/1.1 404 Not Found"), std::wstring::npos) << Narrow(boxes[0].text);
    EXPECT_NE(boxes[0].text.find(L"The screenshot is saved in " + shots), std::wstring::npos) << Narrow(boxes[0].text);

    // Copy last screenshot finds it.
    HWND menu = OpenTrayMenu();
    ASSERT_NE(menu, nullptr);
    ClickMenuRow(menu, "i-ii-iii", 2);
    ASSERT_TRUE(WaitFor([] { return OpenMenus() == 2; })) << "the submenu did not open";
    ClickMenuRow(NewestMenu(), "ii", 1);
    EXPECT_TRUE(WaitFor([] { return IsClipboardFormatAvailable(CF_BITMAP) != FALSE; }));
}

TEST_F(UploadFixture, TheKeyGoesToAServiceOnThisComputerAsABearerLine) {
    UploadTestService service;
    service.Answer(answers::Address("http://127.0.0.1/shots/keyed.jpg"));
    Start("[Upload]\r\nHost=127.0.0.1:" + std::to_string(service.Port()) + "\r\nKey=s3cret-Key_1\r\n");
    Capture();
    ASSERT_TRUE(service.WaitForRequests(1, 20s));
    EXPECT_EQ(TakeBoxes(K().Pid()).size(), 1u);
    EXPECT_EQ(ClipboardText(), L"http://127.0.0.1/shots/keyed.jpg");
    const std::string request = service.Requests()[0];
    const std::string agent = "Firefox/45.0\r\n";
    EXPECT_NE(request.find(agent + "Authorization: Bearer s3cret-Key_1\r\n\r\n"), std::string::npos);
}

TEST_F(UploadFixture, ALongStatusLineIsCutInTheBoxAndCopiedWholeWithCtrlC) {
    UploadTestService service;
    std::string reason;
    while (reason.size() < 20'000) reason += "far-too-long-reason ";
    const std::string status = "HTTP/1.1 400 " + reason;
    service.Answer(answers::Raw(status + "\r\nContent-Length: 0\r\n\r\n"));
    Start("[Upload]\r\nHost=127.0.0.1:" + std::to_string(service.Port()) + "\r\n");
    Capture();
    std::vector<MessageBoxInfo> boxes;
    ASSERT_TRUE(WaitFor([&] { return !(boxes = MessageBoxes(K().Pid())).empty(); }, 20s));
    RECT rc;
    GetWindowRect(boxes[0].hwnd, &rc);
    EXPECT_LE(rc.right - rc.left, GetSystemMetrics(SM_CXSCREEN)) << "the box is wider than the screen";
    EXPECT_LT(boxes[0].text.size(), 1000u);
    EXPECT_NE(boxes[0].text.find(L"HTTP/1.1 400 far-too-long-reason"), std::wstring::npos) << Narrow(boxes[0].text);

    LeftClick((rc.left + rc.right) / 2, rc.top + (rc.bottom - rc.top) / 3);  // the text, not the button
    Press('C', {VK_CONTROL});
    EXPECT_TRUE(WaitFor([&] { return ClipboardText().find(Wide(status)) != std::wstring::npos; }))
        << "Ctrl+C did not copy the whole status line";
    TakeBoxes(K().Pid());
}

TEST_F(UploadFixture, TwoUploadsSideBySideLeaveTheLaterAddress) {
    UploadTestService service;
    // The first exchange stays open, its reply held back, while the second
    // capture is taken and uploaded, and ends after it.
    service.Answer(answers::Held(answers::Address("http://127.0.0.1/shots/first.jpg")));
    Start("[Upload]\r\nHost=127.0.0.1:" + std::to_string(service.Port()) + "\r\n");
    Capture();
    ASSERT_TRUE(service.WaitForRequests(1, 20s));
    service.Answer(answers::Address("http://127.0.0.1/shots/second.jpg"));
    Capture(20);
    ASSERT_TRUE(service.WaitForRequests(2, 20s));
    EXPECT_TRUE(WaitFor([] { return ClipboardText() == L"http://127.0.0.1/shots/second.jpg"; }));
    ASSERT_TRUE(WaitFor([&] { return MessageBoxes(K().Pid()).size() == 1; }, 20s)) << "the second upload showed no box";

    // The first upload ends last: its address is the one left, on the
    // clipboard and for the menu's copy.
    service.ReleaseHeld();
    EXPECT_TRUE(WaitFor([] { return ClipboardText() == L"http://127.0.0.1/shots/first.jpg"; }));
    ASSERT_TRUE(WaitFor([&] { return MessageBoxes(K().Pid()).size() == 2; }, 20s)) << "the first upload showed no box";
    for (const auto& box : MessageBoxes(K().Pid())) ExpectSuccessBox(box);
    EXPECT_EQ(TakeBoxes(K().Pid(), 2).size(), 2u);
    PutTextOnClipboard(L"something else");
    CopyLastAddress();
    EXPECT_TRUE(WaitFor([] { return ClipboardText() == L"http://127.0.0.1/shots/first.jpg"; }));
}

TEST_F(UploadFixture, EnterTwiceInQuickSuccessionTakesOneScreenshotAndOneUpload) {
    UploadTestService service;
    service.Answer(answers::Address("http://127.0.0.1/shots/once.jpg"));
    Start("[Upload]\r\nHost=127.0.0.1:" + std::to_string(service.Port()) + "\r\n");
    HWND overlay = K().MainWindow();
    const size_t threads = ThreadsOf(K().Pid());
    OpenCaptureAt(overlay, 700, 700);
    Drag(overlay, 250, 250, 450, 400);
    ASSERT_TRUE(WaitFor([] { return HotKeyTaken(0, VK_RETURN); })) << "the selection did not finish";
    // The second press comes while the first is still being taken.
    PressTwice(VK_RETURN);
    ASSERT_TRUE(WaitFor([&] { return !IsWindowVisible(overlay); })) << "Enter did not close the overlay";
    // Every upload ends once its box is answered; a second Enter would have
    // started a second one, with a box and a file of its own.
    std::vector<HWND> boxes;
    EXPECT_TRUE(WaitFor(
        [&] {
            for (const auto& box : MessageBoxes(K().Pid())) {
                if (std::find(boxes.begin(), boxes.end(), box.hwnd) == boxes.end()) boxes.push_back(box.hwnd);
                PostMessageW(box.hwnd, WM_COMMAND, IDOK, 0);
            }
            return !boxes.empty() && ThreadsOf(K().Pid()) <= threads;
        },
        30s))
        << "the upload did not end";
    EXPECT_EQ(service.Requests().size(), 1u) << "uploads";
    EXPECT_EQ(FolderEntries(shots, true).size(), 1u) << "screenshot files";
    EXPECT_EQ(boxes.size(), 1u) << "upload boxes";
}

TEST_F(UploadFixture, ASilentServiceBlocksNeitherCapturesNorExit) {
    UploadTestService service;
    service.Answer(answers::Silent());
    Start("[Upload]\r\nHost=127.0.0.1:" + std::to_string(service.Port()) + "\r\n");
    Capture();
    ASSERT_TRUE(service.WaitForRequests(1, 20s));
    // The first upload waits for ever; a new capture still opens and completes.
    Capture(20);
    ASSERT_TRUE(service.WaitForRequests(2, 20s));
    HWND menu = OpenTrayMenu();
    ASSERT_NE(menu, nullptr);
    ClickMenuRow(menu, "i-ii-iii", 7);  // Exit
    // The worker would wait a minute for the silent service; the program must not.
    EXPECT_TRUE(K().WaitExit(5s).has_value()) << "Kadrix still runs";
}

// Against the receiving service users run: scripts/test serves service/ with
// php -S and says where in KADRIX_UPLOAD_SERVICE.
TEST_F(UploadFixture, TheReceivingServiceGivesBackTheSavedFile) {
    const char* where = std::getenv("KADRIX_UPLOAD_SERVICE");
    if (!where || !*where) GTEST_SKIP() << "KADRIX_UPLOAD_SERVICE is not set";
    const std::string host = where;
    Start("[Upload]\r\nHost=" + host + "\r\n");
    Capture();
    ASSERT_EQ(TakeBoxes(K().Pid()).size(), 1u);
    const std::wstring address = ClipboardText();
    ASSERT_EQ(address.rfind(L"http://" + Wide(host) + L"/", 0), 0u) << Narrow(address);

    // Fetch the picture back from the address.
    const std::string path = Narrow(address.substr(7 + host.size()));
    const size_t colon = host.rfind(':');
    auto connector = kadrix::MakeSocketConnector();
    auto connection = connector->Connect(host.substr(0, colon), static_cast<uint16_t>(std::stoi(host.substr(colon + 1))),
                                         std::chrono::seconds(10));
    ASSERT_NE(connection, nullptr);
    ASSERT_TRUE(connection->Send("GET " + path + " HTTP/1.1\r\nHost: " + host + "\r\nConnection: close\r\n\r\n",
                                 std::chrono::seconds(10)));
    const kadrix::HttpReply reply = kadrix::ReadHttpReply(*connection, {std::chrono::seconds(10), 64u << 20});
    EXPECT_EQ(reply.status, 200);
    EXPECT_TRUE(reply.body == SavedFile()) << "the service gave back other bytes";
}
