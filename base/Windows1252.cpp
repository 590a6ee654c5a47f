#include "base/Windows1252.h"

namespace tessaly {

namespace {

// The characters of the codes 128 to 159; the code page's unassigned codes keep the control
// character of their own number. Every other code stands for the character of its number.
// clang-format off
constexpr char16_t High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};
// clang-format on

char Code(char32_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<char>(c);
    for (int i = 0; i < 32; ++i) {
        if (High[i] == c) return static_cast<char>(0x80 + i);
    }
    return static_cast<char>(Windows1252Substitute);
}

}  // namespace

QByteArray ToWindows1252(QStringView text) {
    QByteArray codes;
    codes.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // A surrogate pair is one character, and one the code page cannot hold; so is a lone
        // half of a pair.
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) ++i;
        codes += c.isSurrogate() ? static_cast<char>(Windows1252Substitute) : Code(c.unicode());
    }
    return codes;
}

QString FromWindows1252(const QByteArray& codes) {
    QString text;
    text.reserve(codes.size());
    for (const char byte : codes) {
        const auto code = static_cast<unsigned char>(byte);
        text += QChar(code >= 0x80 && code < 0xA0 ? High[code - 0x80] : char16_t(code));
    }
    return text;
}

}  // namespace tessaly
