#include "filelist/PathCleanup.h"

namespace tessaly {

namespace {

// Pairs do not overlap: three separators in a row leave two, four leave two.
QString ReducePairs(QStringView text, QChar separator) {
    QString reduced;
    reduced.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        reduced += text[i];
        if (text[i] == separator && i + 1 < text.size() && text[i + 1] == separator) ++i;
    }
    return reduced;
}

}  // namespace

QChar Separator(PathStyle style) {
    return style == PathStyle::Windows ? QLatin1Char('\\') : QLatin1Char('/');
}

QString RemoveDoubleBackslashes(const QString& path, PathStyle style) {
    const QChar separator = Separator(style);
    if (style == PathStyle::Posix || !path.startsWith(separator)) {
        return ReducePairs(path, separator);
    }
    // A network path needs its two leading backslashes whatever the pair rule would leave.
    qsizetype rest = 1;
    while (rest < path.size() && path[rest] == separator) ++rest;
    return QString(2, separator) + ReducePairs(QStringView(path).mid(rest), separator);
}

bool ListContainsPath(const FileListView& list, const QString& path) {
    bool found = false;
    // Every entry is read, so a list that cannot give one fails here instead of passing.
    for (int position = 1; position <= list.Count(); ++position) {
        if (list.TextAt(position) == path) found = true;
    }
    return found;
}

}  // namespace tessaly
