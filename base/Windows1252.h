#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

namespace tessaly {

/// The code Windows-1252 gives a character it cannot hold: 63, the question mark.
inline constexpr int Windows1252Substitute = 63;

/// The text as Windows-1252 codes, one byte per character (a character beyond U+FFFF counts
/// as one); Windows1252Substitute for each character the code page cannot hold.
QByteArray ToWindows1252(QStringView text);

/// The characters that Windows-1252 codes stand for. The five codes the code page leaves
/// unassigned (129, 141, 143, 144, 157) stand for the control characters of the same number,
/// so ToWindows1252 gives every code back as it went in.
QString FromWindows1252(const QByteArray& codes);

}  // namespace tessaly
