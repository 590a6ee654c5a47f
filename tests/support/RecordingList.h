#pragma once

#include <QString>
#include <QStringList>

#include "base/RunTimeError.h"
#include "tests/support/InputList.h"

namespace tessaly::test {

/// An input list in memory that records what the commands do to its view (selections, scrolls
/// and focus changes, in order) and can be made to fail: a call named by `FailOn`, an
/// operation ("select") or an operation and its argument ("remove 2"), throws RunTimeError.
class RecordingList : public InputList {
public:
    using InputList::InputList;

    QStringList Calls;
    QString FailOn;

    int Count() const override {
        Check(QStringLiteral("count"));
        return InputList::Count();
    }
    void Append(const QString& text) override {
        Check(QStringLiteral("append ") + text);
        InputList::Append(text);
    }
    void RemoveAt(int position) override {
        Check(QStringLiteral("remove %1").arg(position));
        InputList::RemoveAt(position);
    }
    void Select(int position) override {
        Record(QStringLiteral("select %1").arg(position));
        InputList::Select(position);
    }
    void ScrollIntoView(int position) override {
        Record(QStringLiteral("scroll %1").arg(position));
        InputList::ScrollIntoView(position);
    }
    void Focus() override { Record(QStringLiteral("focus")); }

private:
    void Check(const QString& call) const {
        if (!FailOn.isEmpty() && call.startsWith(FailOn)) {
            throw RunTimeError(call + QStringLiteral(" failed"));
        }
    }
    void Record(const QString& call) {
        Check(call);
        Calls << call;
    }
};

/// An input list in memory that logs each append, among the other calls the test logs, and can
/// refuse the append of a text that ends in `FailOn` (RunTimeError).
class LoggingList : public InputList {
public:
    explicit LoggingList(QStringList& log) : log_(log) {}
    QString FailOn;
    void Append(const QString& text) override {
        if (!FailOn.isEmpty() && text.endsWith(FailOn)) throw RunTimeError("List is full");
        log_ << "append " + text;
        InputList::Append(text);
    }

private:
    QStringList& log_;
};

}  // namespace tessaly::test
