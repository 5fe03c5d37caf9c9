/*
 * Looks up interface texts by the table's section and key, falling back to the key's own text when
 * the value is missing or empty.
 */
#include "localisation/InterfaceTexts.h"

#include "localisation/LineBreakMarkup.h"

namespace kadrix {

std::u16string ReadText(const IniFile& language, InterfaceText text) {
    const TextKey& key = KeyOf(text);
    const std::u16string* value = language.Find(key.Section, key.Key);
    return std::u16string(value && !value->empty() ? std::u16string_view(*value) : key.Fallback);
}

std::u16string ReadMessageText(const IniFile& language, InterfaceText text) {
    return ReplaceLineBreakMarkup(ReadText(language, text));
}

}  // namespace kadrix
