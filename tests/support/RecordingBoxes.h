#pragma once

#include <QString>
#include <QStringList>
#include <exception>

#include "app/shared/MessageBoxes.h"

namespace tessaly::test {

/// The program's message boxes, answered by the test: every notice and question is kept in the
/// order shown, and each question gets the set answer, or throws `Failure` when one is set, as
/// a box that cannot be shown.
class RecordingBoxes : public MessageBoxes {
public:
    QStringList Shown;
    bool AnswerYes = false;
    std::exception_ptr Failure;

    void Notice(const QString& text) override { Shown << text; }
    bool AskYesNo(const QString& text) override {
        Shown << text;
        if (Failure) std::rethrow_exception(Failure);
        return AnswerYes;
    }
};

}  // namespace tessaly::test
