#pragma once

#include <QPixmap>
#include <QPushButton>

namespace tessaly {

/// A command button that marks the keyboard focus whenever it has it: the style marks it only
/// after the Tab key was used, and a white face hides what it does mark.
class CommandButton : public QPushButton {
    Q_OBJECT
public:
    explicit CommandButton(QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
    /// Draws the focus mark inside the button, when it has the focus.
    void PaintFocusMark(QPainter& painter);
};

/// A tall push button with its picture above its caption, the caption wrapped at spaces so
/// that it fits a narrow button.
class PictureButton : public CommandButton {
    Q_OBJECT
public:
    PictureButton(const QPixmap& picture, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap picture_;
};

}  // namespace tessaly
