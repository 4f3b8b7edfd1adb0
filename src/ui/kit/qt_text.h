// The one place where the program's UTF-8 texts become Qt strings and back, and where a dialog
// looks up its texts in the current language.
#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace lumen::kit {

// A UTF-8 text as a Qt string.
QString Q(std::string_view utf8);
// A Qt string as UTF-8.
std::string Utf8(const QString& text);
// The text of `key` (the English text or a symbolic key such as "BTN_OK") in the interface
// language.
QString Tr(const char* key);
// A label's text as a screen reader should say it: without its mnemonic marker ("&Show:" is
// "Show:", "&&" is "&").
QString WithoutMnemonic(const QString& text);

}  // namespace lumen::kit
