/*
 * Lets gtest show QString values and QStringList values in failure messages, a list as one
 * bracketed line whose items are joined by " | ".
 */
#pragma once

#include <QString>
#include <QStringList>
#include <ostream>

// Lets test failures show Qt texts as text.
inline std::ostream& operator<<(std::ostream& out, const QString& text) {
    return out << text.toStdString();
}
inline std::ostream& operator<<(std::ostream& out, const QStringList& list) {
    return out << '[' << list.join(QStringLiteral(" | ")).toStdString() << ']';
}
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QStringList& list, std::ostream* out) { *out << list; }
