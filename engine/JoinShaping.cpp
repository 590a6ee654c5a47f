#include "engine/JoinShaping.h"

#include <QRegularExpression>

namespace tessaly {

std::optional<SheetSelection> SheetSelection::Parse(const QString& list, QString& error) {
    SheetSelection selection;
    static const QRegularExpression range(QStringLiteral("^(\\d+)(?:-(\\d+))?$"));
    for (const QString& part : list.split(QLatin1Char(','))) {
        const QString item = part.trimmed();
        if (item.isEmpty()) {
            error = QStringLiteral("an empty item in the sheet list \"%1\"").arg(list);
            return std::nullopt;
        }
        const QRegularExpressionMatch numbers = range.match(item);
        if (!numbers.hasMatch()) {
            selection.items_.push_back({0, 0, item});
            continue;
        }
        bool firstOk = false, lastOk = true;
        const int first = numbers.captured(1).toInt(&firstOk);
        const int last = numbers.captured(2).isEmpty() ? first : numbers.captured(2).toInt(&lastOk);
        if (!firstOk || !lastOk || first < 1 || last < first) {
            error = QStringLiteral("\"%1\" is no sheet number or range of sheet numbers (they count "
                                   "from 1)")
                        .arg(item);
            return std::nullopt;
        }
        selection.items_.push_back({first, last, {}});
    }
    return selection;
}

bool SheetSelection::Takes(int number, const QString& name) const {
    if (items_.empty()) return true;
    for (const Item& item : items_) {
        if (item.Pattern.isEmpty()) {
            if (number >= item.First && number <= item.Last) return true;
        } else if (QRegularExpression(QRegularExpression::wildcardToRegularExpression(item.Pattern),
                                      QRegularExpression::CaseInsensitiveOption)
                       .match(name)
                       .hasMatch()) {
            return true;
        }
    }
    return false;
}

}  // namespace tessaly
