#pragma once

#include <QString>

namespace tessaly {

/// True when a file name matches a wildcard pattern by the Windows rules: case is ignored, "*"
/// matches any run of characters, "?" exactly one, and a trailing ".*" also matches no
/// extension at all, so "*.*" matches every name.
bool WildcardMatches(const QString& pattern, const QString& name);

}  // namespace tessaly
