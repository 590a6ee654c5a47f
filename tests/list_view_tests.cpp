// The input list on screen: which of its hooks each event reaches. The list's source is built
// into this program with the check of downcasts, so that an event taken for a type it does not
// have ends the program.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QWheelEvent>
#include <memory>
#include <vector>

#include "tests/support/QtPrinting.h"
#include "window/ListView1.h"

using namespace tessaly;

namespace {

// A list whose hooks log what reached them.
struct HookedList {
    // Sized and filled before the hooks are set, so nothing the setup does reaches the log.
    HookedList() {
        list.resize(300, 200);
        for (const QString& path : {QStringLiteral("/a.ods"), QStringLiteral("/b.ods")}) {
            list.Append(path);
        }
        // A factory for mouse hooks: each lambda it returns logs its label with the event's
        // position in whole pixels, so one body serves press, move and release. The labels are
        // string literals that live for the whole program, so the kept pointer stays valid.
        const auto logMouse = [this](const char* hook) {
            return [this, hook](QMouseEvent* event) {
                const QPoint at = event->position().toPoint();
                log << QStringLiteral("%1 %2,%3").arg(hook).arg(at.x()).arg(at.y());
            };
        };
        list.OnMousePress = logMouse("press");
        list.OnMouseMove = logMouse("move");
        list.OnMouseRelease = logMouse("release");
        list.OnDoubleClick = [this] { log << "double-click"; };
        list.OnPointerLeft = [this] { log << "left"; };
        list.OnDeleteKey = [this] { log << "delete"; };
        list.OnDropFiles = [this](const QStringList& paths) { log << "drop " + paths.join(' '); };
    }

    // Events go to the viewport, the scroll area's child that receives its mouse and drop events.
    void Send(QEvent* event) { QApplication::sendEvent(list.viewport(), event); }

    ListView1 list{nullptr};
    QStringList log;
};

// A move carries no button; the other kinds carry the left button both as the button and as the
// held buttons.
QMouseEvent Mouse(QEvent::Type type, QPointF at) {
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    return QMouseEvent(type, at, at, button, button, Qt::NoModifier);
}

}  // namespace

// The double click reaches only its own hook, which takes no position, so four events give four
// lines.
TEST(ListView1, MouseEventsReachTheirHooksWithTheirPlace) {
    HookedList hooked;
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseMove,
                                    QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick}) {
        QMouseEvent event = Mouse(type, QPointF(12, 7));
        hooked.Send(&event);
    }
    EXPECT_EQ(hooked.log, (QStringList{"press 12,7", "move 12,7", "release 12,7", "double-click"}));
}

// Of these events only Leave reaches a hook, the one for the pointer leaving; enter, resize,
// focus, hover, wheel and key events reach none.
TEST(ListView1, OtherEventsReachNoMouseHook) {
    HookedList hooked;
    std::vector<std::unique_ptr<QEvent>> events;
    events.push_back(std::make_unique<QEvent>(QEvent::Enter));
    events.push_back(std::make_unique<QEvent>(QEvent::Leave));
    events.push_back(std::make_unique<QResizeEvent>(QSize(300, 180), QSize(300, 200)));
    events.push_back(std::make_unique<QFocusEvent>(QEvent::FocusIn));
    events.push_back(std::make_unique<QHoverEvent>(QEvent::HoverMove, QPointF(5, 5), QPointF(5, 5),
                                                   QPointF(4, 4)));
    events.push_back(std::make_unique<QWheelEvent>(QPointF(5, 5), QPointF(5, 5), QPoint(),
                                                   QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                                                   Qt::NoScrollPhase, false));
    events.push_back(std::make_unique<QKeyEvent>(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier));
    for (const std::unique_ptr<QEvent>& event : events) hooked.Send(event.get());
    EXPECT_EQ(hooked.log, QStringList{"left"});
}

// A drag carrying file URLs is accepted at enter, move and drop, and the drop hook gets the local
// paths joined by spaces. Text that merely holds a path is refused at every step, and nothing is
// logged.
TEST(ListView1, OnlyAListOfFilesIsTakenOverAndDropped) {
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile("/data/a.ods"), QUrl::fromLocalFile("/data/b.ods")});
    QMimeData text;
    text.setText("/data/a.ods");
    const struct {
        const char* Name;
        const QMimeData* Data;
        bool Taken;
    } cases[] = {{"files", &files, true}, {"text", &text, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        HookedList hooked;
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, c.Data, Qt::LeftButton,
                              Qt::NoModifier);
        QDragMoveEvent move(QPoint(10, 30), Qt::CopyAction, c.Data, Qt::LeftButton, Qt::NoModifier);
        QDropEvent drop(QPointF(10, 30), Qt::CopyAction, c.Data, Qt::LeftButton, Qt::NoModifier);
        QDropEvent* const events[] = {&enter, &move, &drop};
        for (QDropEvent* event : events) {
            hooked.Send(event);
            EXPECT_EQ(event->isAccepted(), c.Taken) << event->type();
        }
        EXPECT_EQ(hooked.log,
                  c.Taken ? QStringList{"drop /data/a.ods /data/b.ods"} : QStringList{});
    }
}
