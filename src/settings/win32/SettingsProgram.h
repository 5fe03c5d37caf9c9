#pragma once
// The settings window, and the settings the program runs on. Start-up reads
// the settings before the window exists (Load), so that the hot key and the
// tray icon come first; once the window is made (Create) its controls are the
// program's only in-memory copy of the settings, and everything else reads
// them through the accessors.
#include <optional>
#include <string>
#include <vector>

#include "core/Error.h"
#include "shell/AboutTexts.h"
#include "image/Image32.h"
#include "localisation/InterfaceTexts.h"

#include "shell/ScreenshotKeyAndTexts.h"
#include "shell/CaptureSettings.h"
#include "settings/SettingsFile.h"
#include "win32/DialogWindow.h"
#include "win32/Handles.h"

namespace kadrix {

// The settings window; its Get... accessors are how the rest of the program reads the settings.
class TForm_SettingsProgram : public kadrix::win::DialogWindow, public CaptureSettings {
public:
    // appFolder holds Settings.ini and Languages, and ends with a backslash.
    TForm_SettingsProgram(ScreenshotKeyAndTexts& overlay, AboutTexts& about, std::wstring appFolder);

    // Reads the language list and Settings.ini, applies the hot key and the
    // autorun entry, and puts the language's texts on the overlay and tray.
    void Load();
    // What start-up still owes once the tray icon shows: Settings.ini written
    // back as read, the language flags decoded.
    void FinishLoad();
    // Makes the window, its controls holding what Load read.
    // owner: the main window, so that the settings window has no taskbar button of its own.
    void Create(HWND owner);

    int GetHotKey1() const;
    int GetHotKey2() const;
    bool GetSaveInFile() const override;
    std::wstring GetSavePath() const override;
    int GetFormatSaveInFile() const override;
    bool GetShowLine() const override;
    bool GetShowSize() const override;
    bool GetFormHint() const override;
    bool GetUploadOnServer() const override;
    std::wstring GetUploadHost() const override;
    std::wstring GetUploadKey() const override;
    // The chosen language file, read now; empty without one.
    kadrix::IniFile GetLanguage() const;

    void LoadLanguageList();
    void LoadLanguageNames();
    // reportDamage: one box lists the flags that cannot be shown.
    void LoadFlags(bool reportDamage = true);
    void LoadSettings();
    void SaveSettings();
    // [Upload] into the address and key edits, unless the user has changed
    // them since; at each showing, so a hand edit of the file shows.
    void LoadUploadEdits();
    // What the user changed in those edits into the file; throws Error for an
    // address that cannot be read, after the rest is written.
    std::optional<Error> PutUploadEdits(IniFile& file) const;
    void ApplySettings();
    void ApplyLanguage();
    static void AutoRun(bool Flag, const std::wstring& NameParam, const std::wstring& Path);

    std::wstring TitleSelectDirectory;

    // What the folder browser gave: none when cancelled, else the chosen
    // folder, which goes to Edit_SavePath with exactly one trailing backslash.
    void TakeSelectedFolder(const std::optional<std::wstring>& chosen);
    // The page shown (0 or 1).
    int VisiblePage() const;

protected:
    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

private:
    // The settings as they stand: the controls once the window is made.
    kadrix::SettingsValues Current() const;
    bool Switch(HWND box, bool kadrix::SettingsValues::*stored) const;
    void FillLanguagePicker();
    // The first language whose file has exactly this name, letter case
    // included, in list order; -1 if none has.
    int LanguageIndex(const std::u16string& file) const;
    // Chooses that language; none if there is none.
    void SelectLanguage(const std::u16string& file);
    HWND CloseButton() const override { return Button_Close; }
    void FormShow() override {
        LoadUploadEdits();
        DialogWindow::FormShow();
    }
    void FormClose();
    void FormDestroy();
    void CheckBox_SaveInFileClick();
    void Button_SelectSavePathClick();
    // The hot-key letter: only A to Z, whatever the layout types.
    bool Edit_HotKey2KeyDown(WPARAM key);
    static LRESULT CALLBACK HotKeyEditProc(HWND edit, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                           DWORD_PTR self);
    // Fonts, the picker's rows and flags and the places for the DPI.
    void ApplyDpi() override;
    void LayOutControls();
    void ComboBox_ChooseLanguageChange();
    void ComboBox_ChooseLanguageDrawItem(const DRAWITEMSTRUCT& item);
    // The flags at the picker's cell size for the window's DPI.
    void MakeFlagImages();
    void ShowPage(int index);
    kadrix::SettingsValues ControlValues() const;
    void SetControlValues(const kadrix::SettingsValues& values);
    std::wstring SelectedLanguageFile() const;

    std::wstring SettingsPath() const;
    kadrix::IniFile ReadSettingsFile() const;

    // The picker's row height in 96-DPI units; the flag cell is 24 x 20.
    static constexpr int kFlagRowHeight = 20;

    ScreenshotKeyAndTexts& overlay_;
    AboutTexts& about_;
    // What Load read, until the window's controls take it over.
    kadrix::SettingsValues values_;
    // Per language in list order: its file name, its name in the picker.
    std::vector<std::wstring> languageFiles_, languageNames_;
    // The chosen language's file until the window is made; empty: none.
    std::wstring languageFile_;
    // Per language in list order: its flag at the picker's cell size, none without one.
    std::vector<std::optional<kadrix::Image32>> flagPictures_;
    // Per language: its image in ImageList_FlagsCountries, -1 without a flag.
    std::vector<int> flagImages_;
    kadrix::win::ImageList ImageList_FlagsCountries;
    // Settings.ini as Load read it, until FinishLoad writes it back.
    std::optional<kadrix::IniFile> loadedFile_;
    // Why Settings.ini could not be read at start-up; nothing is saved then.
    std::optional<std::wstring> loadError_;
    // A message of the program's in the chosen language, "%s" filled in
    // from args; the program's own text where the language has none.
    std::wstring LanguageMessage(kadrix::InterfaceText text, std::initializer_list<std::u16string_view> args) const;
    // The language file last reported as unreadable, so that it is said once.
    std::wstring unreadableLanguage_;
    // The DPI the flag cells in flagPictures_ were made for.
    UINT flagDpi_ = 0;
    // The autorun box was once set otherwise than start-up left it.
    bool autoRunSetSinceLoad_ = false;
    // The HotKey2 value start-up found unusable, until ApplySettings says so.
    std::optional<std::u16string> rejectedHotKey2_;
    // The hot key last reported as taken, so that it is said once.
    std::wstring takenShortcutReported_;
    const std::wstring appFolder_;
    kadrix::win::Font font_;
    kadrix::win::Font titleFont_;
    HWND PageControl = nullptr;
    HWND TabSheet_ParametersProgram = nullptr;
    HWND TabSheet_ParametersScreenshot = nullptr;
    HWND Label_Title = nullptr;
    HWND Label_Description = nullptr;
    HWND CheckBox_AutoRun = nullptr;
    HWND CheckBox_ShowHint = nullptr;
    HWND CheckBox_ShowSize = nullptr;
    HWND CheckBox_ShowLine = nullptr;
    HWND GroupBox_LanguageInterface = nullptr;
    HWND ComboBox_ChooseLanguage = nullptr;
    HWND GroupBox_HotKey = nullptr;
    HWND RadioButton_Alt = nullptr;
    HWND RadioButton_Ctrl = nullptr;
    HWND RadioButton_Shift = nullptr;
    HWND Label1 = nullptr;
    HWND Edit_HotKey2 = nullptr;
    HWND ListBox_LanguageFiles = nullptr;
    HWND GroupBox_SelectPath = nullptr;
    HWND Edit_SavePath = nullptr;
    HWND Button_SelectSavePath = nullptr;
    HWND CheckBox_UploadOnServer = nullptr;
    HWND CheckBox_SaveInFile = nullptr;
    HWND RadioGroup_FormatSaveInFile = nullptr;
    HWND RadioButton_Jpeg = nullptr;
    HWND RadioButton_Bmp = nullptr;
    HWND Label_UploadHost = nullptr;
    HWND Edit_UploadHost = nullptr;
    HWND Label_UploadKey = nullptr;
    HWND Edit_UploadKey = nullptr;
    HWND Panel_Bottom = nullptr;
    HWND Shape_TopLine = nullptr;
    HWND Button_Close = nullptr;
};

}  // namespace kadrix
