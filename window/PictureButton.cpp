#include "window/PictureButton.h"

#include <QPainter>
#include <QStyleOptionButton>
#include <QStylePainter>

namespace tessaly {

PictureButton::PictureButton(const QPixmap& picture, QWidget* parent)
    : QPushButton(parent), picture_(picture) {
    setIcon(QIcon(picture));
}

void PictureButton::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    option.text.clear();
    option.icon = QIcon();
    painter.drawControl(QStyle::CE_PushButton, option);

    const QRect inside = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
    const int gap = 4;
    const int textHeight =
        fontMetrics().boundingRect(inside, Qt::TextWordWrap | Qt::AlignHCenter, text()).height();
    const int top = inside.top() + (inside.height() - picture_.height() - gap - textHeight) / 2;
    painter.drawPixmap(inside.left() + (inside.width() - picture_.width()) / 2, top, picture_);
    const QRect textRect(inside.left(), top + picture_.height() + gap, inside.width(), textHeight);
    painter.drawItemText(textRect, Qt::AlignHCenter | Qt::TextWordWrap, palette(), isEnabled(),
                         text(), QPalette::ButtonText);
}

}  // namespace tessaly
