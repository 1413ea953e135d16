// Text between the core (UTF-8 bytes in std::string) and Qt's strings, for the UI layer's
// labels, lists and fields.
#pragma once

#include <QString>
#include <string>

namespace korv {

// A core text for Qt; bytes that are not UTF-8 show as U+FFFD.
inline QString Q(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A Qt text for the core, as UTF-8.
inline std::string S(const QString& text) {
    return text.toUtf8().toStdString();
}

} // namespace korv
