/*
 * Builds the lookup for interface text in the chosen language. The constructor reads Settings.ini
 * from exeDir to learn the language file's name, then loads that file from the languages folder
 * into LanguageIniFile. ReadLanguageLine answers every later lookup from that parsed file. Any
 * file that cannot be read leaves an empty IniFile behind, so lookups then return their defaults.
 */
#include "localisation/ReadLanguageLines.h"

#include "localisation/TextDecoding.h"

namespace kadrix {

IniFile LoadLanguageIni(const std::u16string& path, unsigned codePage, const ReadFileFn& readFile) {
    const auto bytes = readFile(path);
    // An unreadable file gives an empty IniFile rather than failing.
    if (!bytes) return {};
    return IniFile::Parse(DecodeText(*bytes, NoBomEncoding::LegacyCodePage, codePage));
}

TReadLanguageLines::TReadLanguageLines(std::u16string_view exeDir, unsigned codePage, const ReadFileFn& readFile) {
    std::u16string languageFile;
    {
        // Settings.ini is read as the settings window reads it: UTF-8 unless
        // its bytes are not, then the ANSI code page.
        const auto bytes = readFile(std::u16string(exeDir) + std::u16string(kSettingsFileName));
        const auto settings = bytes ? IniFile::Parse(DecodeText(*bytes, NoBomEncoding::Utf8ElseLegacyCodePage, codePage))
                                    : IniFile();
        // With no Settings.ini or no such key, the default language file is used.
        languageFile = settings.ReadString(u"Main", u"LanguageFile", kDefaultLanguageFile);
    }
    // Language files have no UTF-8 fallback: without a BOM they are always read in the code page.
    LanguageIniFile = LoadLanguageIni(std::u16string(exeDir) + std::u16string(kLanguagesFolder) + languageFile,
                                      codePage, readFile);
}

std::u16string TReadLanguageLines::ReadLanguageLine(std::u16string_view Section, std::u16string_view Parameter,
                                                    std::u16string_view ParameterDefault) const {
    return LanguageIniFile.ReadString(Section, Parameter, ParameterDefault);
}

}  // namespace kadrix
