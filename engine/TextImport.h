#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace tessaly {

/// How a text file of separated values is to be read.
struct TextImport {
    enum class Encoding {
        /// UTF-8, with or without a byte-order mark (plain ASCII included).
        Utf8,
        /// Not UTF-8: the locale's single-byte code page, or Windows-1252 where the locale's
        /// is UTF-8 or ASCII.
        Legacy,
        /// UTF-16 with its byte-order mark, in either byte order ("Unicode text").
        Utf16,
        /// UTF-32 with its byte-order mark, in either byte order.
        Utf32,
        /// The character set the user named for files without a mark (`EncodingName`).
        Named,
    };
    Encoding TextEncoding = Encoding::Utf8;
    /// Comma, semicolon or tab.
    char Separator = ',';
    QString EncodingName = {};

    bool operator==(const TextImport&) const = default;
};

/// The encoding and separator of a text table from its first bytes. A byte-order mark (UTF-8,
/// UTF-16, UTF-32) says the encoding; without one, `unmarkedEncoding` does when it is given,
/// and otherwise the bytes (UTF-8 or not). The separator is the one of comma, semicolon and tab
/// that splits the lines most evenly outside quoted fields; a comma when none does. `complete`
/// says whether the sample is the whole file (otherwise its last line and a cut character at
/// its end are not held against it).
TextImport DetectTextImport(const QByteArray& sample, bool complete,
                            const QString& unmarkedEncoding = {});

/// True for the names of UTF-16 in its little-endian order, the one a file without a mark is
/// read in ("UTF-16", "UTF-16LE", case ignored).
bool IsUtf16Name(const QString& name);

/// For a file whose name says it holds separated values (.csv, .tsv, .tab): how to read it,
/// from its first 64 KiB; none for any other file, and for one that is not a regular file or
/// cannot be read (the suite then says why).
std::optional<TextImport> TextImportFor(const QString& path, const QString& unmarkedEncoding = {});

}  // namespace tessaly
