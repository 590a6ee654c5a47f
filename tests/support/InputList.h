#pragma once

#include <QString>
#include <QStringList>

#include "filelist/FileListView.h"

namespace tessaly {

/// The input list held in memory: the tests' stand-in for the window's list (window/ListView1).
class InputList : public FileListView {
public:
    InputList() = default;
    explicit InputList(QStringList paths) : entries_(std::move(paths)) {}

    int Count() const override { return int(entries_.size()); }
    QString TextAt(int position) const override;
    void SetTextAt(int position, const QString& text) override;
    void Append(const QString& text) override { entries_.append(text); }
    void InsertAt(int position, const QString& text) override;
    void RemoveAt(int position) override;
    void Clear() override;

    int SelectedPosition() const override { return selected_; }
    void Select(int position) override;
    void ScrollIntoView(int position) override { CheckPosition(position); }
    void Focus() override {}

    /// The entries' texts in list order.
    const QStringList& Texts() const { return entries_; }

private:
    void CheckPosition(int position, int last) const;
    void CheckPosition(int position) const { CheckPosition(position, Count()); }

    QStringList entries_;
    // The selection stays with its entry as others are inserted or removed, as in a list
    // widget, so that a command that moves entries sees what a user would see.
    int selected_ = 0;
};

}  // namespace tessaly
