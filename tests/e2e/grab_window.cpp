// grab_window WINDOW-ID FILE: saves what the X display shows of one window (0: the whole
// screen) as a picture, in the format FILE's extension names.

#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <cstdio>

int main(int argc, char* argv[]) {
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "Usage: grab_window WINDOW-ID FILE\n");
        return 2;
    }
    bool number = false;
    const WId window = QString::fromLocal8Bit(argv[1]).toULongLong(&number, 0);
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!number || screen == nullptr) {
        std::fprintf(stderr, "grab_window: no screen, or %s is not a window id\n", argv[1]);
        return 2;
    }
    const QPixmap picture = screen->grabWindow(window);
    if (picture.isNull() || !picture.save(QString::fromLocal8Bit(argv[2]))) {
        std::fprintf(stderr, "grab_window: could not save %s\n", argv[2]);
        return 1;
    }
    return 0;
}
