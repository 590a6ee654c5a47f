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
    };
    Encoding TextEncoding = Encoding::Utf8;
    /// Comma, semicolon or tab.
    char Separator = ',';

    bool operator==(const TextImport&) const = default;
};

/// The encoding and separator of a text table from its first bytes. The separator is the one
/// of comma, semicolon and tab that splits the lines most evenly outside quoted fields; a
/// comma when none does. `complete` says whether the sample is the whole file (otherwise its
/// last line and a cut character at its end are not held against it).
TextImport DetectTextImport(const QByteArray& sample, bool complete);

/// For a file whose name says it holds separated values (.csv, .tsv, .tab): how to read it,
/// from its first 64 KiB; none for any other file, and for one that is not a regular file or
/// cannot be read (the suite then says why).
std::optional<TextImport> TextImportFor(const QString& path);

}  // namespace tessaly
