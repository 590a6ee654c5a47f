/*
 * Paints command buttons that always show a focus mark. CommandButton paints the usual button and
 * then its own focus rectangle. PictureButton paints only the bare face through the style, then
 * its picture centred above its wrapped caption, then the same focus mark.
 */
#include "window/PictureButton.h"

#include <QPainter>
#include <QStyleOptionButton>
#include <QStyleOptionFocusRect>
#include <QStylePainter>

namespace tessaly {

CommandButton::CommandButton(QWidget* parent) : QPushButton(parent) {}

void CommandButton::paintEvent(QPaintEvent* event) {
    QPushButton::paintEvent(event);
    QPainter painter(this);
    PaintFocusMark(painter);
}

void CommandButton::PaintFocusMark(QPainter& painter) {
    if (!hasFocus()) return;
    QStyleOptionFocusRect option;
    option.initFrom(this);
    // Inset by 3 pixels so the mark lies inside the button's edge.
    option.rect = rect().adjusted(3, 3, -3, -3);
    option.backgroundColor = palette().color(QPalette::Button);
    option.state |= QStyle::State_KeyboardFocusChange | QStyle::State_HasFocus;
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
}

PictureButton::PictureButton(const QPixmap& picture, QWidget* parent)
    : CommandButton(parent), picture_(picture) {
    setIcon(QIcon(picture));
}

void PictureButton::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    // Text and icon are cleared so the style paints only the face; the picture and caption are
    // drawn by hand below.
    option.text.clear();
    option.icon = QIcon();
    painter.drawControl(QStyle::CE_PushButton, option);

    const QRect inside = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
    const int gap = 4;
    const int textHeight =
        fontMetrics().boundingRect(inside, Qt::TextWordWrap | Qt::AlignHCenter, text()).height();
    // Centres picture, gap and caption as one block. For example, an inside height of 80 with a
    // 32-pixel picture and 20 pixels of text gives top = inside.top() + (80 - 32 - 4 - 20) / 2 =
    // inside.top() + 12.
    const int top = inside.top() + (inside.height() - picture_.height() - gap - textHeight) / 2;
    painter.drawPixmap(inside.left() + (inside.width() - picture_.width()) / 2, top, picture_);
    const QRect textRect(inside.left(), top + picture_.height() + gap, inside.width(), textHeight);
    painter.drawItemText(textRect, Qt::AlignHCenter | Qt::TextWordWrap, palette(), isEnabled(),
                         text(), QPalette::ButtonText);
    // Painted last, so the mark lies over the picture and caption.
    PaintFocusMark(painter);
}

}  // namespace tessaly
