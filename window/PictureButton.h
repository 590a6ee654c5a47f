#pragma once

#include <QPixmap>
#include <QPushButton>

namespace tessaly {

/// A tall push button with its picture above its caption, the caption wrapped at spaces so
/// that it fits a narrow button.
class PictureButton : public QPushButton {
    Q_OBJECT
public:
    PictureButton(const QPixmap& picture, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap picture_;
};

}  // namespace tessaly
