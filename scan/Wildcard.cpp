#include "scan/Wildcard.h"

#include <QStringView>

namespace tessaly {

namespace {

// The character at `at`, case folded, taking a surrogate pair whole so that "?" stands for a
// character outside the BMP too; `at` moves past it.
char32_t Next(QStringView text, qsizetype& at) {
    const QChar c = text[at++];
    if (c.isHighSurrogate() && at < text.size() && text[at].isLowSurrogate()) {
        return QChar::toCaseFolded(QChar::surrogateToUcs4(c, text[at++]));
    }
    return QChar::toCaseFolded(char32_t(c.unicode()));
}

bool Matches(QStringView pattern, QStringView name) {
    qsizetype p = 0;
    qsizetype n = 0;
    // Where the last "*" stood, and where the name went on after what it took, for going back.
    qsizetype starAt = -1;
    qsizetype resumeAt = 0;
    while (n < name.size()) {
        qsizetype afterP = p;
        const char32_t wanted = p < pattern.size() ? Next(pattern, afterP) : 0;
        if (p < pattern.size() && wanted == '*') {
            starAt = p = afterP;
            resumeAt = n;
            continue;
        }
        qsizetype afterN = n;
        const char32_t got = Next(name, afterN);
        if (p < pattern.size() && (wanted == '?' || wanted == got)) {
            p = afterP;
            n = afterN;
        } else if (starAt >= 0) {
            // The "*" takes one character more.
            p = starAt;
            Next(name, resumeAt);
            n = resumeAt;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == QLatin1Char('*')) ++p;
    return p == pattern.size();
}

}  // namespace

bool WildcardMatches(const QString& pattern, const QString& name) {
    if (Matches(pattern, name)) return true;
    // Windows lets a final ".*" stand for no extension too ("*.*" matches "README").
    return pattern.endsWith(QStringLiteral(".*")) && Matches(QStringView(pattern).chopped(2), name);
}

}  // namespace tessaly
