#pragma once

#include <QString>
#include <QStringList>

namespace tessaly {

/// The ordered input files, addressed by position 1 to Count. Entries keep their exact texts;
/// duplicates are allowed and nothing sorts them.
class InputList {
public:
    InputList() = default;
    explicit InputList(QStringList paths) : entries_(std::move(paths)) {}

    int Count() const { return int(entries_.size()); }
    /// Throws RunTimeError for a position outside 1 to Count.
    QString TextAt(int position) const;
    void Append(const QString& path) { entries_.append(path); }
    void RemoveAt(int position);
    void Clear() { entries_.clear(); }

private:
    void CheckPosition(int position) const;
    QStringList entries_;
};

}  // namespace tessaly
