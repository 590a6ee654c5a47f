#pragma once

#include <QString>
#include <QStringList>
#include <exception>

#include "base/MessageBoxes.h"

namespace tessaly::test {

/// The program's message boxes, answered by the test: every notice and question is kept in the
/// order shown, and each question gets the set answer. While `Failure` is set, every box throws
/// it after it is kept, as a box that cannot be shown.
class RecordingBoxes : public MessageBoxes {
public:
    QStringList Shown;
    bool AnswerYes = false;
    std::exception_ptr Failure;

    void Notice(const QString& text) override {
        Shown << text;
        if (Failure) std::rethrow_exception(Failure);
    }
    bool AskYesNo(const QString& text) override {
        Notice(text);
        return AnswerYes;
    }
};

}  // namespace tessaly::test
