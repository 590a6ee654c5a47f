#include "engine/TextImport.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <vector>

namespace tessaly {

namespace {

constexpr qint64 SampleSize = 64 * 1024;
constexpr int LinesLooked = 50;
constexpr std::array<char, 3> Separators = {',', ';', '\t'};

bool StartsWithByteOrderMark(const QByteArray& bytes) { return bytes.startsWith("\xEF\xBB\xBF"); }

// True when the bytes are well-formed UTF-8; a sequence cut short by the end of an
// incomplete sample is forgiven.
bool IsUtf8(const QByteArray& bytes, bool complete) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n;) {
        const unsigned char c = p[i];
        int length = 0;
        char32_t least = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            length = 2;
            least = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            length = 3;
            least = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            length = 4;
            least = 0x10000;
        } else {
            return false;
        }
        if (i + length > n)
            return !complete && std::all_of(p + i + 1, p + n,
                                            [](unsigned char b) { return (b & 0xC0) == 0x80; });
        char32_t code = c & (0xFF >> (length + 1));
        for (int k = 1; k < length; ++k) {
            if ((p[i + k] & 0xC0) != 0x80) return false;
            code = (code << 6) | (p[i + k] & 0x3F);
        }
        if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
        i += length;
    }
    return true;
}

// How often each separator occurs outside quoted fields, line by line. A quoted field may hold
// separators and line breaks of its own.
std::vector<std::array<int, 3>> CountPerLine(const QByteArray& bytes, bool complete) {
    std::vector<std::array<int, 3>> lines;
    std::array<int, 3> current{};
    bool quoted = false;
    bool anything = false;
    for (const char c : bytes) {
        if (c == '"') {
            quoted = !quoted;
        } else if (!quoted && (c == '\n' || c == '\r')) {
            if (anything) lines.push_back(current);
            current = {};
            anything = false;
            if (int(lines.size()) == LinesLooked) return lines;
            continue;
        } else if (!quoted) {
            for (std::size_t s = 0; s < Separators.size(); ++s) {
                if (c == Separators[s]) ++current[s];
            }
        }
        anything = true;
    }
    // The last line of a sample cut short may be cut in the middle.
    if (anything && (complete || lines.empty())) lines.push_back(current);
    return lines;
}

}  // namespace

bool IsUtf16Name(const QString& name) {
    return name.compare(QLatin1String("UTF-16"), Qt::CaseInsensitive) == 0 ||
           name.compare(QLatin1String("UTF-16LE"), Qt::CaseInsensitive) == 0;
}

namespace {

// The encoding a byte-order mark says, the mark's length and how to decode what follows it; none
// without a mark. UTF-32's little-endian mark begins as UTF-16's does.
struct ByteOrderMark {
    TextImport::Encoding Encoding;
    qsizetype Length;
    std::optional<QStringConverter::Encoding> Decoding;
};

std::optional<ByteOrderMark> MarkOf(const QByteArray& sample) {
    using E = TextImport::Encoding;
    using D = QStringConverter::Encoding;
    if (sample.startsWith(QByteArrayLiteral("\xFF\xFE\x00\x00")))
        return ByteOrderMark{E::Utf32, 4, D::Utf32LE};
    if (sample.startsWith(QByteArrayLiteral("\x00\x00\xFE\xFF")))
        return ByteOrderMark{E::Utf32, 4, D::Utf32BE};
    if (sample.startsWith("\xFF\xFE")) return ByteOrderMark{E::Utf16, 2, D::Utf16LE};
    if (sample.startsWith("\xFE\xFF")) return ByteOrderMark{E::Utf16, 2, D::Utf16BE};
    if (StartsWithByteOrderMark(sample)) return ByteOrderMark{E::Utf8, 3, std::nullopt};
    return std::nullopt;
}

// The text of a sample in an encoding of more than one byte a character, as UTF-8, so that its
// separators and line breaks can be counted; a unit cut by the sample's end is left out.
QByteArray AsUtf8(const QByteArray& bytes, QStringConverter::Encoding encoding) {
    QStringDecoder decode(encoding);
    return QString(decode(bytes)).toUtf8();
}

}  // namespace

TextImport DetectTextImport(const QByteArray& sample, bool complete,
                            const QString& unmarkedEncoding) {
    TextImport result;
    QByteArray text = sample;
    if (const std::optional<ByteOrderMark> mark = MarkOf(sample)) {
        result.TextEncoding = mark->Encoding;
        text = sample.mid(mark->Length);
        if (mark->Decoding) text = AsUtf8(text, *mark->Decoding);
    } else if (!unmarkedEncoding.isEmpty()) {
        result.TextEncoding = TextImport::Encoding::Named;
        result.EncodingName = unmarkedEncoding;
        if (IsUtf16Name(unmarkedEncoding)) text = AsUtf8(text, QStringConverter::Utf16LE);
    } else {
        result.TextEncoding =
            IsUtf8(sample, complete) ? TextImport::Encoding::Utf8 : TextImport::Encoding::Legacy;
    }

    const auto lines = CountPerLine(text, complete);
    // The separator is the one that gives most lines the same number of fields; then the one
    // that gives more fields.
    int bestLines = 0;
    int bestCount = 0;
    for (std::size_t s = 0; s < Separators.size(); ++s) {
        std::map<int, int> linesByCount;
        for (const auto& counts : lines) {
            if (counts[s] > 0) ++linesByCount[counts[s]];
        }
        for (const auto& [count, lineCount] : linesByCount) {
            if (lineCount > bestLines || (lineCount == bestLines && count > bestCount)) {
                bestLines = lineCount;
                bestCount = count;
                result.Separator = Separators[s];
            }
        }
    }
    return result;
}

std::optional<TextImport> TextImportFor(const QString& path, const QString& unmarkedEncoding) {
    const QFileInfo info(path);
    const QString suffix = info.suffix().toLower();
    if (suffix != QLatin1String("csv") && suffix != QLatin1String("tsv") &&
        suffix != QLatin1String("tab")) {
        return std::nullopt;
    }
    // Never opened unless it is a regular file: a pipe would wait for a writer.
    if (!info.isFile()) return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray sample = file.read(SampleSize);
    return DetectTextImport(sample, file.atEnd(), unmarkedEncoding);
}

}  // namespace tessaly
