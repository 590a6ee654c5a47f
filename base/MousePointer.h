#pragma once

namespace tessaly {

/// The main window's pointer states, kept as the numbers the program's logic tests.
enum class MousePointer : int { Default = 0, Wait = 11, Custom = 99 };

/// Where a command reads the main window's pointer state.
class PointerState {
public:
    virtual ~PointerState() = default;
    virtual MousePointer Pointer() const = 0;
    bool Waiting() const { return Pointer() == MousePointer::Wait; }
};

/// Where a command sets the main window's pointer.
class PointerSetter {
public:
    virtual ~PointerSetter() = default;
    virtual void SetMousePointer(MousePointer pointer) = 0;
};

}  // namespace tessaly
