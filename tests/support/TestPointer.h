#pragma once

#include <QString>
#include <QStringList>
#include <vector>

#include "base/MousePointer.h"
#include "base/RunTimeError.h"

namespace tessaly::test {

/// The main window's pointer as the commands meet it: the state they read (unreadable while
/// `Fails` is set), and every pointer they set, in order, which then becomes the state.
class TestPointer : public PointerState, public PointerSetter {
public:
    // A click on a button leaves the button's own pointer, which is not the wait pointer.
    MousePointer Value = MousePointer::Custom;
    bool Fails = false;
    std::vector<MousePointer> Set;
    /// When given, each pointer set is also logged there, as "pointer" and its number.
    QStringList* Log = nullptr;

    MousePointer Pointer() const override {
        if (Fails) throw RunTimeError(QStringLiteral("Pointer unreadable"));
        return Value;
    }
    void SetMousePointer(MousePointer pointer) override {
        Value = pointer;
        Set.push_back(pointer);
        if (Log != nullptr) *Log << QStringLiteral("pointer %1").arg(int(pointer));
    }
};

}  // namespace tessaly::test
