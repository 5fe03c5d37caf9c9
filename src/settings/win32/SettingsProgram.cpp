/*
 * Builds and runs the settings dialog: two tab pages of controls and a footer, placed in 96-DPI
 * units scaled to the window's DPI, with commands, tab changes and owner-draw requests routed to
 * handlers. Until the window exists the settings live in values_ and languageFile_; once it
 * exists, Current, Switch and SelectedLanguageFile read the controls instead. Load runs first
 * (language list, then settings, then texts), and FinishLoad later writes the loaded file back and
 * reads the language names and flags. SaveSettings re-reads the file on disk, lays the changed
 * upload edits and the current values over it and writes it back, refusing outright when the load
 * had failed. The upload host and key are read from the file on each request, not from the edits.
 */
#include "settings/win32/SettingsProgram.h"

#include <commctrl.h>

#include <optional>

#include "core/Error.h"
#include "core/Utf.h"
#include "localisation/InterfaceTexts.h"
#include "upload/UploadRequest.h"
#include "win32/AppFiles.h"
#include "win32/ErrorHandler.h"
#include "win32/Files.h"
#include "win32/Paint.h"
#include "win32/WinText.h"

using namespace kadrix;
using namespace kadrix::win;

namespace {

// Client size in 96-DPI units, from which LayOutControls scales every place; the Close button at x
// 588 with width 80 ends at 668, leaving 6 units to the right edge.
constexpr int kClientWidth = 674;
constexpr int kClientHeight = 406;
constexpr int kFooterHeight = 41;
constexpr COLORREF kTopLineColour = RGB(160, 160, 160);
// Close shares IDOK, and HandleMessage sends it and IDCANCEL alike to FormClose.
constexpr int kIdClose = IDOK;
// Only controls whose notifications HandleMessage dispatches get an id of their own.
constexpr int kIdSaveInFile = 101;
constexpr int kIdSelectSavePath = 102;
constexpr int kIdChooseLanguage = 103;
constexpr int kIdPageControl = 104;

// Compared with BST_CHECKED, so an indeterminate box counts as unchecked.
bool Checked(HWND button) { return SendMessageW(button, BM_GETCHECK, 0, 0) == BST_CHECKED; }
void SetChecked(HWND button, bool on) { SendMessageW(button, BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0); }

// LB_GETTEXTLEN gives LB_ERR (-1) for an index out of range, which yields an empty string;
// otherwise the buffer holds one more character for the terminating null, then is cut back, e.g.
// length 6 gives a 7-character buffer trimmed to 6.
std::wstring ListItemText(HWND list, int index) {
    const auto length = SendMessageW(list, LB_GETTEXTLEN, index, 0);
    if (length < 0) return {};
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    SendMessageW(list, LB_GETTEXT, index, reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<size_t>(length));
    return text;
}

}  // namespace

// The overlay and About texts are held by reference, so both must outlive the form.
TForm_SettingsProgram::TForm_SettingsProgram(ScreenshotKeyAndTexts& overlay, AboutTexts& about, std::wstring appFolder)
    : overlay_(overlay), about_(about), appFolder_(std::move(appFolder)) {}

std::wstring TForm_SettingsProgram::SettingsPath() const { return appFolder_ + W(kSettingsFileName); }

// A missing file reads as empty bytes and parses to empty settings; attributes are asked only when
// the read gave nothing, so a folder in the file's place raises an access-denied error. The text
// is parsed with the ANSI code page.
IniFile TForm_SettingsProgram::ReadSettingsFile() const {
    const auto bytes = ReadFileBytes(SettingsPath());
    // A folder in its place is no missing file: the settings cannot be read.
    const DWORD attributes = bytes ? INVALID_FILE_ATTRIBUTES : GetFileAttributesW(SettingsPath().c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        throw Error(FormatText(u"Cannot open file \"%s\". %s",
                               {U(SettingsPath()), U(SystemErrorText(ERROR_ACCESS_DENIED))}));
    }
    return ParseSettingsFile(bytes ? *bytes : std::string(), GetACP());
}

// The order matters: the picker is filled before SetControlValues selects a row by index, and
// ApplyLanguage runs after that selection because, with the window made, it reads the language
// from the picker. ApplyLanguage is guarded so an unreadable language file is reported without
// ending creation.
void TForm_SettingsProgram::Create(HWND owner) {
    // The captions given here are the built-in texts; ApplyLanguage replaces them when a language
    // file can be read.
    CreateDialogWindow(L"TForm_SettingsProgram", L"Настройки", kClientWidth, kClientHeight, owner);
    HWND hwnd = Handle();

    // Created in tab order; LayOutControls places them.
    Label_Title = AddControl(hwnd, L"STATIC", L"Настройки", SS_OWNERDRAW);
    Label_Description = AddControl(hwnd, L"STATIC", L"Здесь можно изменить настройки программы Kadrix.", SS_OWNERDRAW);

    // The tab control draws only the tabs; each page is a separate container on the dialog, and
    // WS_CLIPSIBLINGS keeps the tab control from painting over them.
    PageControl = AddControl(hwnd, WC_TABCONTROLW, L"", WS_CLIPSIBLINGS | WS_TABSTOP, kIdPageControl);
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    item.pszText = const_cast<wchar_t*>(L"Параметры программы");
    SendMessageW(PageControl, TCM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
    item.pszText = const_cast<wchar_t*>(L"Параметры скриншота");
    SendMessageW(PageControl, TCM_INSERTITEMW, 1, reinterpret_cast<LPARAM>(&item));
    TabSheet_ParametersProgram = CreateContainer(hwnd, 0, 0, 0, 0);
    TabSheet_ParametersScreenshot = CreateContainer(hwnd, 0, 0, 0, 0);
    // Raised to the top of the z-order so both sheets lie above the tab control they overlap.
    SetWindowPos(TabSheet_ParametersProgram, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    SetWindowPos(TabSheet_ParametersScreenshot, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);

    HWND p1 = TabSheet_ParametersProgram;
    CheckBox_AutoRun = AddControl(p1, L"BUTTON", L"Запускать Kadrix при старте системы (для текущего пользователя)",
                                  BS_AUTOCHECKBOX | WS_TABSTOP);
    CheckBox_ShowHint =
        AddControl(p1, L"BUTTON", L"Показывать подсказку при затемнении экрана", BS_AUTOCHECKBOX | WS_TABSTOP);
    CheckBox_ShowSize = AddControl(p1, L"BUTTON", L"Показывать размеры скриншота", BS_AUTOCHECKBOX | WS_TABSTOP);
    CheckBox_ShowLine = AddControl(p1, L"BUTTON", L"Показывать направляющие линии", BS_AUTOCHECKBOX | WS_TABSTOP);
    GroupBox_LanguageInterface = AddControl(p1, L"BUTTON", L" Язык интерфейса ", BS_GROUPBOX);
    ComboBox_ChooseLanguage =
        AddControl(p1, WC_COMBOBOXW, L"",
                   CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS | WS_VSCROLL | WS_TABSTOP, kIdChooseLanguage);
    GroupBox_HotKey = AddControl(p1, L"BUTTON", L" Горячая клавиша для снятия скриншота ", BS_GROUPBOX);
    // WS_GROUP on the first radio button starts the Alt/Ctrl/Shift group, and WS_GROUP on the "+"
    // label ends it, so the three auto radio buttons exclude only one another.
    RadioButton_Alt = AddControl(p1, L"BUTTON", L"Alt", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP);
    RadioButton_Ctrl = AddControl(p1, L"BUTTON", L"Ctrl", BS_AUTORADIOBUTTON);
    RadioButton_Shift = AddControl(p1, L"BUTTON", L"Shift", BS_AUTORADIOBUTTON);
    Label1 = AddControl(p1, L"STATIC", L"+", SS_LEFT | WS_GROUP);
    // No ES_UPPERCASE: the letter shown is the key's, never a rewritten character.
    Edit_HotKey2 = AddControl(p1, L"EDIT", L"P", ES_CENTER | WS_BORDER | WS_TABSTOP | WS_GROUP);
    // The form is passed as reference data for HotKeyEditProc, so the form must outlive the edit.
    SetWindowSubclass(Edit_HotKey2, HotKeyEditProc, 1, reinterpret_cast<DWORD_PTR>(this));
    // Holds the file names in the picker's row order; SelectedLanguageFile maps a picker index to
    // the file through it.
    ListBox_LanguageFiles = AddControl(p1, L"LISTBOX", L"", 0);
    ShowWindow(ListBox_LanguageFiles, SW_HIDE);
    // The default modifier until SetControlValues sets the stored one.
    SetChecked(RadioButton_Ctrl, true);

    HWND p2 = TabSheet_ParametersScreenshot;
    GroupBox_SelectPath = AddControl(p2, L"BUTTON", L" Путь для сохранения скриншотов ", BS_GROUPBOX);
    Edit_SavePath = AddControl(p2, L"EDIT", L"", ES_READONLY | ES_AUTOHSCROLL | WS_BORDER);
    Button_SelectSavePath = AddControl(p2, L"BUTTON", L"...", BS_PUSHBUTTON | WS_TABSTOP, kIdSelectSavePath);
    CheckBox_UploadOnServer =
        AddControl(p2, L"BUTTON", L"Загружать скриншот на сервер", BS_AUTOCHECKBOX | WS_TABSTOP);
    CheckBox_SaveInFile =
        AddControl(p2, L"BUTTON", L"Сохранять скриншот в файл", BS_AUTOCHECKBOX | WS_TABSTOP, kIdSaveInFile);
    RadioGroup_FormatSaveInFile = AddControl(p2, L"BUTTON", L" Формат для сохранения в файл ", BS_GROUPBOX);
    // A new group: the format radios exclude only each other, not the hot-key radios.
    RadioButton_Jpeg = AddControl(p2, L"BUTTON", L"Jpeg", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP);
    RadioButton_Bmp = AddControl(p2, L"BUTTON", L"Bmp", BS_AUTORADIOBUTTON);
    Label_UploadHost = AddControl(p2, L"STATIC", L"Адрес сервиса загрузки", SS_LEFT);
    Edit_UploadHost = AddControl(p2, L"EDIT", L"", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP);
    Label_UploadKey = AddControl(p2, L"STATIC", L"Ключ загрузки", SS_LEFT);
    // Shown as dots, like a password: the key is a secret of the service's users.
    Edit_UploadKey = AddControl(p2, L"EDIT", L"", ES_AUTOHSCROLL | ES_PASSWORD | WS_BORDER | WS_TABSTOP);
    // Only the first page starts visible; ShowPage switches them.
    ShowWindow(TabSheet_ParametersScreenshot, SW_HIDE);

    Panel_Bottom = CreateContainer(hwnd, 0, 0, 0, 0);
    Shape_TopLine = AddControl(Panel_Bottom, L"STATIC", L"", SS_OWNERDRAW);
    Button_Close =
        AddControl(Panel_Bottom, L"BUTTON", L"Закрыть", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, kIdClose);

    FillLanguagePicker();
    UseDpi(WindowDpi(hwnd));
    SetControlValues(values_);
    Guarded([this] { ApplyLanguage(); });
    ShowPage(0);
}

// Fonts are made again for the new DPI; EnumChildWindows reaches every descendant, the controls
// inside the page containers and footer too, with the font handle carried in its LPARAM.
void TForm_SettingsProgram::ApplyDpi() {
    font_ = UiFont(11, dpi_);
    titleFont_ = UiFont(16, dpi_, true);
    EnumChildWindows(
        Handle(),
        [](HWND child, LPARAM font) -> BOOL {
            SendMessageW(child, WM_SETFONT, static_cast<WPARAM>(font), FALSE);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(font_.Get()));
    // After the enumeration, which would otherwise give the title the ordinary font.
    SendMessageW(Label_Title, WM_SETFONT, reinterpret_cast<WPARAM>(titleFont_.Get()), FALSE);
    // The picker's rows and flags follow the scale too.
    for (WPARAM part : {static_cast<WPARAM>(-1), WPARAM{0}}) {
        // The combo box's height of 200 in the layout includes its drop-down list.
        SendMessageW(ComboBox_ChooseLanguage, CB_SETITEMHEIGHT, part, ScaleTo(kFlagRowHeight, dpi_));
    }
    // The flag cells are made at the new size before the layout repaints the window.
    MakeFlagImages();
    LayOutControls();
}

void TForm_SettingsProgram::LayOutControls() {
    SizeForDpi();

    // Places in 96-DPI units. Check boxes, radio buttons, group boxes and
    // labels grow to their caption where a language needs more room.
    const ControlPlace window[] = {
        {&Image_Background, 0, 0, kClientWidth, 60},
        {&Image_Icon, 8, 5, 48, 48},
        {&Label_Title, 62, 8, 0, 0, Fit::Label},
        {&Label_Description, 62, 33, 0, 0, Fit::Label},
        {&PageControl, 8, 66, 660, 293},
        {&Panel_Bottom, 0, kClientHeight - kFooterHeight, kClientWidth, kFooterHeight},
    };
    // Page places are relative to their sheet; the combo box at 3 + 8, 95 + 18 sits 8 units in and
    // 18 below the top of its group box.
    const ControlPlace programPage[] = {
        {&CheckBox_AutoRun, 3, 3, 450, 17, Fit::Check},
        {&CheckBox_ShowHint, 3, 26, 450, 17, Fit::Check},
        {&CheckBox_ShowSize, 3, 49, 435, 17, Fit::Check},
        {&CheckBox_ShowLine, 3, 72, 435, 17, Fit::Check},
        {&GroupBox_LanguageInterface, 3, 95, 228, 53, Fit::Group},
        {&ComboBox_ChooseLanguage, 3 + 8, 95 + 18, 212, 200},
        {&GroupBox_HotKey, 3, 154, 228, 89, Fit::Group},
        {&RadioButton_Alt, 3 + 47, 154 + 18, 45, 17, Fit::Check},
        {&RadioButton_Ctrl, 3 + 47, 154 + 41, 45, 17, Fit::Check},
        {&RadioButton_Shift, 3 + 47, 154 + 64, 45, 17, Fit::Check},
        {&Label1, 3 + 98, 154 + 42, 0, 0, Fit::Label},
        {&Edit_HotKey2, 3 + 125, 154 + 39, 41, 21},
    };
    const ControlPlace screenshotPage[] = {
        {&GroupBox_SelectPath, 3, 3, 642, 51},
        {&Edit_SavePath, 3 + 10, 3 + 20, 595, 21},
        {&Button_SelectSavePath, 3 + 611, 3 + 21, 21, 19},
        {&CheckBox_UploadOnServer, 3, 60, 300, 17, Fit::Check},
        {&CheckBox_SaveInFile, 3, 83, 300, 17, Fit::Check},
        {&RadioGroup_FormatSaveInFile, 3, 106, 181, 47, Fit::Group},
        {&RadioButton_Jpeg, 3 + 10, 106 + 20, 80, 17, Fit::Check},
        {&RadioButton_Bmp, 3 + 93, 106 + 20, 80, 17, Fit::Check},
        {&Label_UploadHost, 3, 162, 0, 0, Fit::Label},
        {&Edit_UploadHost, 3, 180, 642, 21},
        {&Label_UploadKey, 3, 208, 0, 0, Fit::Label},
        {&Edit_UploadKey, 3, 226, 320, 21},
    };
    // Footer places are relative to Panel_Bottom.
    const ControlPlace footer[] = {
        {&Shape_TopLine, 0, 0, kClientWidth, 1},
        {&Button_Close, 588, 8, 80, 25},
    };
    LayOut(window, dpi_);
    LayOut(programPage, dpi_);
    LayOut(screenshotPage, dpi_);
    LayOut(footer, dpi_);
    // The footer sits on the bottom edge whatever the rounding of its parts.
    RECT client;
    GetClientRect(Handle(), &client);
    const int footerHeight = ScaleTo(kFooterHeight, dpi_);
    // The panel also takes the client's full width.
    SetWindowPos(Panel_Bottom, nullptr, 0, client.bottom - footerHeight, client.right, footerHeight,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    // The line stays one pixel at every scale.
    SetWindowPos(Shape_TopLine, nullptr, 0, 0, ScaleTo(kClientWidth, dpi_), 1, SWP_NOZORDER | SWP_NOACTIVATE);

    // The pages fill the page control's display area.
    RECT page = RectInRoot(PageControl);
    SendMessageW(PageControl, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&page));
    for (HWND sheet : {TabSheet_ParametersProgram, TabSheet_ParametersScreenshot}) {
        SetWindowPos(sheet, nullptr, page.left, page.top, page.right - page.left, page.bottom - page.top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    }
    RedrawAll();
}

// The list comes first because LoadSettings looks the stored language up in it, and the texts last
// because they use the language that was selected.
void TForm_SettingsProgram::Load() {
    // Whatever fails here (an unreadable or unwritable file, a refused
    // registry write) is reported, and the later steps still run on what
    // could be read: the program never starts without its hot key and texts.
    Guarded([this] { LoadLanguageList(); });
    Guarded([this] { LoadSettings(); });
    ApplySettings();
    Guarded([this] { ApplyLanguage(); });
}

// The file read at load is written back once, through SettingsFileBytes, and then dropped so a
// later call does not write it again; no file is written when the load failed. LoadLanguageNames
// then keeps only the readable languages before the flags are read for them.
void TForm_SettingsProgram::FinishLoad() {
    if (loadedFile_) {
        Guarded([this] { WriteFileSafely(SettingsPath(), SettingsFileBytes(*loadedFile_)); });
        loadedFile_.reset();
    }
    LoadLanguageNames();
    LoadFlags();
}

// TCM_SETCURSEL sends no TCN_SELCHANGE, so the sheets are switched here; an index other than 0 or
// 1 hides both.
void TForm_SettingsProgram::ShowPage(int index) {
    SendMessageW(PageControl, TCM_SETCURSEL, index, 0);
    ShowWindow(TabSheet_ParametersProgram, index == 0 ? SW_SHOW : SW_HIDE);
    ShowWindow(TabSheet_ParametersScreenshot, index == 1 ? SW_SHOW : SW_HIDE);
}

// The window is hidden, not destroyed, so its controls stay and the getters keep reading them.
void TForm_SettingsProgram::FormClose() {
    // The window always closes; a failed save is reported.
    ApplySettings();
    Guarded([this] { SaveSettings(); });
    ShowWindow(Handle(), SW_HIDE);
}

void TForm_SettingsProgram::FormDestroy() { overlay_.UnregisterScreenshotHotKey(); }

// The format choice is enabled only while saving to a file is on.
void TForm_SettingsProgram::CheckBox_SaveInFileClick() {
    const BOOL enable = GetSaveInFile() ? TRUE : FALSE;
    EnableWindow(RadioGroup_FormatSaveInFile, enable);
    EnableWindow(RadioButton_Jpeg, enable);
    EnableWindow(RadioButton_Bmp, enable);
}

LRESULT TForm_SettingsProgram::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case kIdClose:
        case IDCANCEL:
            FormClose();
            return 0;
        case kIdSaveInFile:
            // Other notifications from these buttons are ignored but still count as handled.
            if (HIWORD(wParam) == BN_CLICKED) CheckBox_SaveInFileClick();
            return 0;
        case kIdSelectSavePath:
            if (HIWORD(wParam) == BN_CLICKED) Button_SelectSavePathClick();
            return 0;
        case kIdChooseLanguage:
            // The texts change as soon as a row is chosen, before anything is saved.
            if (HIWORD(wParam) == CBN_SELCHANGE) ComboBox_ChooseLanguageChange();
            return 0;
        }
        break;
    case WM_NOTIFY: {
        const auto* header = reinterpret_cast<NMHDR*>(lParam);
        // TCN_SELCHANGE comes after the change, so TCM_GETCURSEL already gives the new tab.
        if (header->hwndFrom == PageControl && header->code == TCN_SELCHANGE) {
            ShowPage(static_cast<int>(SendMessageW(PageControl, TCM_GETCURSEL, 0, 0)));
        }
        break;
    }
    case WM_MEASUREITEM: {
        // Sent while the combo box is created, before the DPI is applied.
        auto* item = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
        if (item->CtlType == ODT_COMBOBOX) {
            item->itemHeight = static_cast<UINT>(ScaleTo(kFlagRowHeight, dpi_));
            return TRUE;
        }
        break;
    }
    case WM_DRAWITEM: {
        const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        // Besides the top line, the only owner-drawn statics are the title and the description.
        if (item->CtlType == ODT_STATIC) {
            if (item->hwndItem == Shape_TopLine) {
                FillSolid(item->hDC, item->rcItem, kTopLineColour);
            } else {
                PaintHeaderPiece(*item, {Label_Title, Label_Description});
            }
            return TRUE;
        }
        if (item->CtlType == ODT_COMBOBOX) {
            ComboBox_ChooseLanguageDrawItem(*item);
            return TRUE;
        }
        break;
    }
    case WM_CTLCOLORSTATIC:
        // A read-only edit asks for its colours with WM_CTLCOLORSTATIC; the save path gets the
        // menu-bar colour, and a system brush is returned, which is not to be deleted.
        if (reinterpret_cast<HWND>(lParam) == Edit_SavePath) {
            SetBkColor(reinterpret_cast<HDC>(wParam), GetSysColor(COLOR_MENUBAR));
            return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_MENUBAR));
        }
        break;
    case WM_CLOSE:
        // Returning here keeps the default handling from destroying the window.
        FormClose();
        return 0;
    case WM_DESTROY:
        FormDestroy();
        // The base class also sees WM_DESTROY.
        break;
    }
    return DialogWindow::HandleMessage(msg, wParam, lParam);
}

int TForm_SettingsProgram::VisiblePage() const {
    return static_cast<int>(SendMessageW(PageControl, TCM_GETCURSEL, 0, 0));
}

// ---- accessors ------------------------------------------------------------

int TForm_SettingsProgram::GetHotKey1() const { return Current().HotKey1; }
// Each getter goes through Current, which, with the window made, builds every value from the
// controls.
int TForm_SettingsProgram::GetHotKey2() const { return Current().HotKey2; }
bool TForm_SettingsProgram::GetSaveInFile() const { return Current().SaveInFile; }
std::wstring TForm_SettingsProgram::GetSavePath() const { return W(Current().SavePath); }
int TForm_SettingsProgram::GetFormatSaveInFile() const { return Current().FormatSaveInFile; }
// The switches read their own box only: the overlay asks for one at every
// mouse move, and reading every control each time costs a message apiece.
bool TForm_SettingsProgram::Switch(HWND box, bool SettingsValues::*stored) const {
    // Pointer to member: before the window exists the stored value stands in for the box.
    return Handle() ? Checked(box) : values_.*stored;
}
bool TForm_SettingsProgram::GetShowLine() const { return Switch(CheckBox_ShowLine, &SettingsValues::ShowLine); }
bool TForm_SettingsProgram::GetShowSize() const { return Switch(CheckBox_ShowSize, &SettingsValues::ShowSize); }
bool TForm_SettingsProgram::GetFormHint() const { return Switch(CheckBox_ShowHint, &SettingsValues::ShowHint); }
bool TForm_SettingsProgram::GetUploadOnServer() const {
    return Switch(CheckBox_UploadOnServer, &SettingsValues::UploadOnServer);
}

// Read from disk on each call, so a host typed but not yet saved is not used; an unreadable file
// throws to the caller.
std::wstring TForm_SettingsProgram::GetUploadHost() const {
    return W(TrimControl(ReadSettingsFile().ReadString(u"Upload", u"Host", u"")));
}

std::wstring TForm_SettingsProgram::GetUploadKey() const {
    return W(TrimControl(ReadSettingsFile().ReadString(u"Upload", u"Key", u"")));
}

// With no language selected nothing is read and an empty IniFile is returned; a file that cannot
// be loaded throws.
IniFile TForm_SettingsProgram::GetLanguage() const {
    const std::wstring file = SelectedLanguageFile();
    if (file.empty()) return {};
    return LoadLanguageIni(U(appFolder_ + W(kLanguagesFolder) + file), GetACP(), FileReader());
}

// ---- the settings file ----------------------------------------------------

std::wstring TForm_SettingsProgram::SelectedLanguageFile() const {
    // The picker's CB_ERR (-1) when no row is selected gives an empty name.
    if (!Handle()) return languageFile_;
    const auto index = static_cast<int>(SendMessageW(ComboBox_ChooseLanguage, CB_GETCURSEL, 0, 0));
    return index < 0 ? std::wstring() : ListItemText(ListBox_LanguageFiles, index);
}

SettingsValues TForm_SettingsProgram::Current() const { return Handle() ? ControlValues() : values_; }

SettingsValues TForm_SettingsProgram::ControlValues() const {
    SettingsValues v;
    v.AutoRun = Checked(CheckBox_AutoRun);
    v.ShowHint = Checked(CheckBox_ShowHint);
    v.ShowLine = Checked(CheckBox_ShowLine);
    v.ShowSize = Checked(CheckBox_ShowSize);
    // No radio button checked reads as Shift.
    v.HotKey1 = Checked(RadioButton_Alt) ? kModifierAlt : Checked(RadioButton_Ctrl) ? kModifierCtrl : kModifierShift;
    const std::wstring key = WindowText(Edit_HotKey2);
    // An emptied edit keeps the default letter rather than registering no key.
    v.HotKey2 = key.empty() ? u'P' : static_cast<char16_t>(key[0]);
    v.SavePath = U(WindowText(Edit_SavePath));
    v.SaveInFile = Checked(CheckBox_SaveInFile);
    v.UploadOnServer = Checked(CheckBox_UploadOnServer);
    // Jpeg is 0, Bmp 1, and neither -1.
    v.FormatSaveInFile = Checked(RadioButton_Jpeg) ? 0 : Checked(RadioButton_Bmp) ? 1 : -1;
    return v;
}

void TForm_SettingsProgram::SetControlValues(const SettingsValues& v) {
    SetChecked(CheckBox_AutoRun, v.AutoRun);
    SetChecked(CheckBox_ShowHint, v.ShowHint);
    SetChecked(CheckBox_ShowLine, v.ShowLine);
    SetChecked(CheckBox_ShowSize, v.ShowSize);
    SetChecked(RadioButton_Alt, v.HotKey1 == kModifierAlt);
    SetChecked(RadioButton_Ctrl, v.HotKey1 == kModifierCtrl);
    SetChecked(RadioButton_Shift, v.HotKey1 == kModifierShift);
    // One character with its terminator.
    const wchar_t key[2] = {static_cast<wchar_t>(v.HotKey2), L'\0'};
    SetWindowTextW(Edit_HotKey2, key);
    SetWindowTextW(Edit_SavePath, W(v.SavePath).c_str());
    SetChecked(CheckBox_SaveInFile, v.SaveInFile);
    SetChecked(CheckBox_UploadOnServer, v.UploadOnServer);
    SetChecked(RadioButton_Jpeg, v.FormatSaveInFile == 0);
    SetChecked(RadioButton_Bmp, v.FormatSaveInFile == 1);
    // BM_SETCHECK sends no click notification, so the format group's enabled state is set here by
    // hand.
    CheckBox_SaveInFileClick();

    // The picker lists the languages in the catalogue's order.
    SendMessageW(ComboBox_ChooseLanguage, CB_SETCURSEL, static_cast<WPARAM>(LanguageIndex(v.LanguageFile)), 0);
}

// On a read failure the defaults (save path being the program folder) and the error are kept, and
// the exception is thrown again so the caller reports it. loadedFile_ is set only after a
// successful read.
void TForm_SettingsProgram::LoadSettings() {
    IniFile file;
    try {
        file = ReadSettingsFile();
    } catch (...) {
        // The defaults take over for this run, and the file is left alone.
        loadError_ = CurrentExceptionText();
        values_ = SettingsValues{};
        values_.SavePath = U(appFolder_);
        SelectLanguage(values_.LanguageFile);
        throw;
    }
    loadError_.reset();
    SettingsReadNotes notes;
    values_ = ReadSettings(file, U(appFolder_), &notes);
    // Kept from the reading notes alongside the values.
    rejectedHotKey2_ = notes.RejectedHotKey2;
    SelectLanguage(values_.LanguageFile);
    // Written back by FinishLoad, once the tray icon shows.
    loadedFile_ = std::move(file);
}

// The file is read again so entries not held in SettingsValues, such as the upload section,
// survive. A bad host does not stop the save: the rest is written and the host's error is thrown
// afterwards.
void TForm_SettingsProgram::SaveSettings() {
    // The controls hold defaults, not the user's settings, when the file
    // could not be read: writing them would lose the real ones.
    if (loadError_) {
        throw Error(U(LanguageMessage(InterfaceText::ProgramMessages_SettingsNotSaved,
                                      {U(SettingsPath()), U(*loadError_)})));
    }
    IniFile file = ReadSettingsFile();
    const std::optional<Error> badHost = PutUploadEdits(file);
    SettingsValues v = Current();
    // With no language selected the stored name stays as it was.
    const std::wstring language = SelectedLanguageFile();
    // When the picker is cleared, the file's Main/LanguageFile stays, or kDefaultLanguageFile if
    // it has none.
    v.LanguageFile = language.empty() ? file.ReadString(u"Main", u"LanguageFile", kDefaultLanguageFile) : U(language);
    WriteSettings(file, v);
    WriteFileSafely(SettingsPath(), SettingsFileBytes(file));
    if (badHost) throw *badHost;
}

// Refreshes the upload edits from the file, except an edit the user has typed in.
void TForm_SettingsProgram::LoadUploadEdits() {
    if (!Handle()) return;
    IniFile file;
    try {
        file = ReadSettingsFile();
    } catch (...) {
        return;  // the edits stay as they are; the load error was reported
    }
    // SetWindowText clears the edit's modified flag: only typing sets it.
    if (!SendMessageW(Edit_UploadHost, EM_GETMODIFY, 0, 0)) {
        SetWindowTextW(Edit_UploadHost, W(file.ReadString(u"Upload", u"Host", u"")).c_str());
    }
    if (!SendMessageW(Edit_UploadKey, EM_GETMODIFY, 0, 0)) {
        SetWindowTextW(Edit_UploadKey, W(file.ReadString(u"Upload", u"Key", u"")).c_str());
    }
}

// Writes only the edits the user changed; clearing the modified flag after a write means the next
// save leaves the value alone and LoadUploadEdits may refresh it. A host that fails
// ParseUploadHost is not written, its flag stays set, and the error is returned.
std::optional<Error> TForm_SettingsProgram::PutUploadEdits(IniFile& file) const {
    if (!Handle()) return std::nullopt;
    std::optional<Error> badHost;
    // Written only when changed here: a hand-written value survives.
    if (SendMessageW(Edit_UploadHost, EM_GETMODIFY, 0, 0)) {
        const std::u16string host = U(WindowText(Edit_UploadHost));
        try {
            ParseUploadHost(host);
            file.WriteString(u"Upload", u"Host", host);
            SendMessageW(Edit_UploadHost, EM_SETMODIFY, FALSE, 0);
        } catch (const Error& e) {
            badHost = e;  // the edit keeps the text, for the user to mend
        }
    }
    if (SendMessageW(Edit_UploadKey, EM_GETMODIFY, 0, 0)) {
        file.WriteString(u"Upload", u"Key", U(WindowText(Edit_UploadKey)));
        SendMessageW(Edit_UploadKey, EM_SETMODIFY, FALSE, 0);
    }
    return badHost;
}
