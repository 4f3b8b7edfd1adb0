/*
 * Converts between UTF-8 strings and Qt strings, looks up interface texts by key, and strips
 * mnemonic markers so labels can be spoken.
 */
#include "ui/kit/qt_text.h"

#include "base/text_table.h"

namespace lumen::kit {

QString Q(std::string_view utf8) {
    // The size is passed explicitly because a string_view need not end in a NUL.
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

std::string Utf8(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

QString Tr(const char* key) {
    return Q(text::LookUpText(key));
}

QString WithoutMnemonic(const QString& text) {
    QString plain;
    plain.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'&') {
            // A lone trailing "&" is dropped, so "Save&" gives "Save".
            if (i + 1 >= text.size()) break;
            ++i;  // "&&" keeps one "&"; "&x" keeps "x"
        }
        plain += text[i];
    }
    return plain;
}

}  // namespace lumen::kit
