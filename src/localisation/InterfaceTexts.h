/*
 * Pairs each InterfaceText with the section and key that hold it in a language file, and message
 * texts with an English fallback. KeyOf uses the enum value as an index into kInterfaceTexts, so
 * the table's entries have to follow the enum's order, and Count, which sizes the array, has to
 * stay last. ReadText returns the file's value or the fallback; ReadMessageText also turns "</br>"
 * into line breaks.
 */
#pragma once
// Every text the program takes from a language file, by section and key. The
// windows read their texts through this one table, and the test of the
// shipped language files checks them against it.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "localisation/IniFile.h"

namespace kadrix {

// Each name is the section and the key joined by an underscore; the parameter and upload-service
// groups use the longer section names below.
enum class InterfaceText : uint8_t {
    Main_Language,
    // A message-box pair with fallbacks; the text's "</br>" becomes a line break through
    // ReadMessageText.
    ProgramAlreadyRunning_Caption,
    ProgramAlreadyRunning_Text,
    UploadScreenshotOnServer_Caption,
    // The upload result messages; each has a fallback, so a box always has text.
    UploadScreenshotOnServer_ErrorUpload,
    UploadScreenshotOnServer_SuccessfulUpload,
    UploadScreenshotOnServer_NoHost,
    // Window texts under the Hint section; they have no fallback and stay empty when missing.
    Hint_AllocateArea,
    Hint_DrawInArea,
    Hint_EraseDrawn,
    Hint_SaveScreenshot,
    Hint_CancelMakeScreenshot,
    // The tray menu's items, all without a fallback.
    PopupMenuTray_MakeScreenshot,
    PopupMenuTray_CopyInClipboard,
    // The key keeps everything after "PopupMenuTray_", the second underscore included:
    // CopyInClipboard_LastURL.
    PopupMenuTray_CopyInClipboard_LastURL,
    PopupMenuTray_CopyInClipboard_LastScreenshot,
    PopupMenuTray_OpenFolderWithScreenshots,
    PopupMenuTray_SettingsProgram,
    PopupMenuTray_AboutProgram,
    PopupMenuTray_Exit,
    SettingsProgram_Caption,
    SettingsProgram_Title,
    SettingsProgram_Description,
    SettingsProgram_Close,
    // Read from section kParametersProgram, not from a section named ParametersProgram.
    ParametersProgram_Caption,
    ParametersProgram_AutoRun,
    ParametersProgram_ShowHint,
    ParametersProgram_ShowSize,
    ParametersProgram_ShowLine,
    ParametersProgram_LanguageInterface,
    ParametersProgram_HotKey,
    // The fallback takes two %s: the value written for HotKey2, then the key used in its place.
    ParametersProgram_HotKeyNotAKey,
    // Two %s: the hot key, then, after a line break, the reason it was refused.
    ParametersProgram_HotKeyRefused,
    // Read from section kParametersScreenshot.
    ParametersScreenshot_Caption,
    ParametersScreenshot_PathSaveScreenshot,
    ParametersScreenshot_SelectDirectory,
    ParametersScreenshot_UploadOnServer,
    ParametersScreenshot_SaveInFile,
    ParametersScreenshot_FormatSaveInFile,
    // The About box's texts, all read in ApplyLanguage; none has a fallback.
    AboutProgram_Caption,
    AboutProgram_NameProgram,
    AboutProgram_Version,
    AboutProgram_Bit,
    // The key is spelled "DataBuild" in the file.
    AboutProgram_DataBuild,
    AboutProgram_Author,
    AboutProgram_DescriptionProgram,
    AboutProgram_HomePage,
    AboutProgram_Close,
    // Messages shown when there is no last URL or no last screenshot; each has a fallback.
    CopyClipboardLastURL_Caption,
    CopyClipboardLastURL_Text,
    CopyClipboardLastScreenshot_Caption,
    CopyClipboardLastScreenshot_Text,
    // Messages of the program's own, and the upload's error texts.
    ProgramMessages_HotKeyTaken,
    ProgramMessages_SettingsNotSaved,
    ProgramMessages_FlagsNotShown,
    // Upload errors, each with a fallback; ConnectTimeout takes two %s, the host and the seconds.
    UploadErrors_ConnectTimeout,
    UploadErrors_SendStalled,
    UploadErrors_ReplyStalled,
    UploadErrors_ReplyTooLarge,
    UploadErrors_HeadersTooLong,
    UploadErrors_InvalidHost,
    UploadErrors_EmptyReply,
    UploadErrors_NotHttp,
    UploadErrors_BadHeader,
    UploadErrors_BadLength,
    UploadErrors_BadChunk,
    // The upload service's address and key on the Screenshots page.
    UploadService_Host,
    UploadService_Key,
    // Not a text: it gives the number of texts, which sizes kInterfaceTexts, so it has to stay
    // last.
    Count
};

// Where one text lives in a language file, and what to show when it is not there.
struct TextKey {
    // Views of string literals, which live for the whole program, so the table can be constexpr
    // and references from KeyOf stay valid.
    std::u16string_view Section, Key;
    // The program's own text for a message box, used when the language file
    // lacks the key or cannot be read: a box never shows an empty caption or
    // text. Empty for the windows' texts, which stay empty when missing.
    std::u16string_view Fallback = {};
};

// The three longer section names are written once here and shared by their groups in the table.
inline constexpr std::u16string_view kParametersProgram = u"ProgramSettings->ParametersProgram";
inline constexpr std::u16string_view kParametersScreenshot = u"ProgramSettings->ParametersScreenshot";
inline constexpr std::u16string_view kUploadService = u"ProgramSettings->UploadService";

// In the order of InterfaceText.
inline constexpr std::array<TextKey, static_cast<size_t>(InterfaceText::Count)> kInterfaceTexts = {{
    {u"Main", u"Language"},
    {u"ProgramAlreadyRunning", u"Caption", u"Kadrix is already running"},
    {u"ProgramAlreadyRunning", u"Text",
     u"Kadrix is already running.</br>Its icon is in the notification area of the taskbar, next to the clock."},
    {u"UploadScreenshotOnServer", u"Caption", u"Screenshot upload"},
    {u"UploadScreenshotOnServer", u"ErrorUpload", u"The screenshot could not be uploaded to the server."},
    {u"UploadScreenshotOnServer", u"SuccessfulUpload", u"The screenshot has been uploaded. Its link is on the clipboard."},
    {u"UploadScreenshotOnServer", u"NoHost",
     u"No upload service is set, so the screenshot was not uploaded.</br>To upload screenshots, open Settings.ini "
     u"beside Kadrix.exe and give the address of your upload service under [Upload], for example:</br>[Upload]</br>"
     u"Host=uploads.example.org:8080</br>To stop uploading, switch off \"Upload screenshots to the server\" in the "
     u"settings."},
    {u"Hint", u"AllocateArea"},
    {u"Hint", u"DrawInArea"},
    {u"Hint", u"EraseDrawn"},
    {u"Hint", u"SaveScreenshot"},
    {u"Hint", u"CancelMakeScreenshot"},
    {u"PopupMenuTray", u"MakeScreenshot"},
    {u"PopupMenuTray", u"CopyInClipboard"},
    {u"PopupMenuTray", u"CopyInClipboard_LastURL"},
    {u"PopupMenuTray", u"CopyInClipboard_LastScreenshot"},
    {u"PopupMenuTray", u"OpenFolderWithScreenshots"},
    {u"PopupMenuTray", u"SettingsProgram"},
    {u"PopupMenuTray", u"AboutProgram"},
    {u"PopupMenuTray", u"Exit"},
    {u"SettingsProgram", u"Caption"},
    {u"SettingsProgram", u"Title"},
    {u"SettingsProgram", u"Description"},
    {u"SettingsProgram", u"Close"},
    {kParametersProgram, u"Caption"},
    {kParametersProgram, u"AutoRun"},
    {kParametersProgram, u"ShowHint"},
    {kParametersProgram, u"ShowSize"},
    {kParametersProgram, u"ShowLine"},
    {kParametersProgram, u"LanguageInterface"},
    {kParametersProgram, u"HotKey"},
    {kParametersProgram, u"HotKeyNotAKey",
     u"Settings.ini gives the screenshot hot key as HotKey2=%s, which is not a letter or digit key. Kadrix uses %s "
     u"instead; you can choose another key in the settings."},
    {kParametersProgram, u"HotKeyRefused",
     u"The hot key %s could not be registered, so it cannot take screenshots now:</br>%s"},
    {kParametersScreenshot, u"Caption"},
    {kParametersScreenshot, u"PathSaveScreenshot"},
    {kParametersScreenshot, u"SelectDirectory"},
    {kParametersScreenshot, u"UploadOnServer"},
    {kParametersScreenshot, u"SaveInFile"},
    {kParametersScreenshot, u"FormatSaveInFile"},
    {u"AboutProgram", u"Caption"},
    {u"AboutProgram", u"NameProgram"},
    {u"AboutProgram", u"Version"},
    {u"AboutProgram", u"Bit"},
    {u"AboutProgram", u"DataBuild"},
    {u"AboutProgram", u"Author"},
    {u"AboutProgram", u"DescriptionProgram"},
    {u"AboutProgram", u"HomePage"},
    {u"AboutProgram", u"Close"},
    {u"CopyClipboardLastURL", u"Caption", u"Last screenshot URL"},
    {u"CopyClipboardLastURL", u"Text",
     u"No screenshot has been uploaded yet.</br>Switch on uploading to the server in the settings and take a "
     u"screenshot; its link can then be copied again from this menu."},
    {u"CopyClipboardLastScreenshot", u"Caption", u"Last screenshot"},
    {u"CopyClipboardLastScreenshot", u"Text",
     u"No screenshot has been saved to a file yet.</br>Switch on saving to a file in the settings and take a "
     u"screenshot; it can then be copied again from this menu."},
    {u"ProgramMessages", u"HotKeyTaken",
     u"The hot key %s is taken by another program, so it cannot take screenshots now. Kadrix takes it as soon as "
     u"that program lets it go; you can also choose another key in the settings."},
    {u"ProgramMessages", u"SettingsNotSaved",
     u"The settings were not saved to \"%s\": it could not be read when Kadrix started, and saving now would "
     u"replace it with default values.</br>%s"},
    {u"ProgramMessages", u"FlagsNotShown", u"These language flags cannot be shown:</br>%s"},
    {u"UploadErrors", u"ConnectTimeout",
     u"The upload service %s did not accept a connection within %s seconds."},
    {u"UploadErrors", u"SendStalled",
     u"The upload service stopped taking the screenshot: nothing could be sent for %s seconds."},
    {u"UploadErrors", u"ReplyStalled", u"The upload service stopped answering: nothing arrived for %s seconds."},
    {u"UploadErrors", u"ReplyTooLarge", u"The upload service's reply is larger than %s."},
    {u"UploadErrors", u"HeadersTooLong", u"The upload service sent more than %s of headers."},
    {u"UploadErrors", u"InvalidHost",
     u"The upload service set in Settings.ini (Host under [Upload]) is not valid: \"%s\". Write a host name, "
     u"host:port or [IPv6 address]:port, each also after https:// or http://."},
    {u"UploadErrors", u"EmptyReply", u"The upload service sent an empty reply."},
    {u"UploadErrors", u"NotHttp", u"The upload service's reply does not begin with an HTTP status line."},
    {u"UploadErrors", u"BadHeader", u"The upload service sent a malformed header line."},
    {u"UploadErrors", u"BadLength", u"The upload service sent an invalid Content-Length."},
    {u"UploadErrors", u"BadChunk", u"The upload service sent a malformed chunked reply."},
    {kUploadService, u"Host"},
    {kUploadService, u"Key"},
}};

// The enum value indexes the table directly; text has to be below Count.
constexpr const TextKey& KeyOf(InterfaceText text) { return kInterfaceTexts[static_cast<size_t>(text)]; }

// The text as the file holds it. When the section or the key is missing, or
// the value is empty: the key's fallback, which is empty for window texts.
std::u16string ReadText(const IniFile& language, InterfaceText text);

// A message text: "</br>" turned into line breaks (in the fallback too).
std::u16string ReadMessageText(const IniFile& language, InterfaceText text);

}  // namespace kadrix
