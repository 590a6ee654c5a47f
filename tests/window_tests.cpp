// The main window: its layout, its pointer rules and its wiring, over a fake suite, on the
// offscreen platform; and the box that shows an error report.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QProgressBar>

#include "base/ErrorReport.h"
#include "base/ReportLocations.h"
#include "tests/support/QtPrinting.h"
#include "tests/support/TempTree.h"
#include "tests/support/WindowRig.h"
#include "window/MessageBoxReport.h"

using namespace tessaly;
using namespace tessaly::test;

TEST(Form1, LaysOutEveryControlAtItsPlace) {
    WindowRig w;
    ASSERT_TRUE(w.form.Form_Load());

    EXPECT_EQ(w.form.size(), QSize(536, 320));
    EXPECT_EQ(w.form.minimumSize(), w.form.maximumSize());
    EXPECT_EQ(w.form.windowTitle(), "Tessaly");
    EXPECT_EQ(w.form.palette().color(QPalette::Window), QColor(Qt::white));
    EXPECT_EQ(w.form.font().family(), "Arial");
    EXPECT_TRUE(w.form.font().bold());
    EXPECT_EQ(w.form.font().pointSizeF(), 9.0);

    struct Expected {
        QWidget* widget;
        QString text;
        QRect place;
    };
    const std::vector<Expected> controls = {
        {&w.form.List(), "", QRect(8, 8, 456, 169)},
        {w.form.Button(3), "Move Up", QRect(471, 8, 57, 80)},
        {w.form.Button(5), "Move Down", QRect(471, 96, 57, 80)},
        {w.form.ProgressBar(), "Progress Bar", QRect(8, 285, 520, 27)},
        {w.form.Button(1), "Add Calc File(s)", QRect(8, 183, 256, 27)},
        {w.form.Button(4), "Add All File(s) In Folder", QRect(272, 183, 256, 27)},
        {w.form.Button(2), "Start Joining", QRect(8, 251, 520, 27)},
        {w.form.Button(6), "Clear List", QRect(8, 217, 256, 27)},
        {w.form.Button(7), "Load Sample/Example Files", QRect(272, 217, 256, 27)},
    };
    for (std::size_t i = 0; i < controls.size(); ++i) {
        const Expected& c = controls[i];
        EXPECT_EQ(c.widget->geometry(), c.place) << c.text;
        if (auto* button = qobject_cast<QAbstractButton*>(c.widget)) {
            EXPECT_EQ(button->text(), c.text);
            EXPECT_EQ(button->font().pointSizeF(), 11.25) << c.text;
            EXPECT_TRUE(button->font().bold());
            EXPECT_EQ(button->palette().color(QPalette::Button), QColor(Qt::white)) << c.text;
            EXPECT_EQ(button->icon().isNull(), c.text != "Move Up" && c.text != "Move Down")
                << c.text;
        }
        // Tab order follows the list of controls (the list's own parts left aside).
        if (i + 1 < controls.size()) {
            QWidget* next = c.widget->nextInFocusChain();
            while (next->parentWidget() != &w.form) next = next->nextInFocusChain();
            EXPECT_EQ(next, controls[i + 1].widget) << c.text;
        }
    }
    EXPECT_EQ(w.form.ProgressBar()->text(), "Progress Bar");

    ListView1& list = w.form.List();
    EXPECT_EQ(list.columnCount(), 1);
    EXPECT_FALSE(list.isHeaderHidden());
    EXPECT_EQ(list.headerItem()->text(0), "Calc File(s)");
    EXPECT_EQ(list.columnWidth(0), 433);
    EXPECT_EQ(list.font().pointSizeF(), 9.0);
    EXPECT_TRUE(
        list.toolTip().startsWith("Drag and drop files here. Double-click item to remove it."));
}

TEST(Form1, WaitPointerSurvivesMovesOverButtonsAndBackground) {
    WindowRig w;
    auto moveOver = [](QWidget* widget) {
        QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), widget->mapToGlobal(QPointF(5, 5)),
                         Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(widget, &move);
    };

    w.form.SetMousePointer(MousePointer::Wait);
    moveOver(w.form.Button(2));
    moveOver(&w.form);
    moveOver(w.form.List().viewport());
    EXPECT_EQ(w.form.Pointer(), MousePointer::Wait);
    EXPECT_EQ(w.form.cursor().shape(), Qt::WaitCursor);

    w.form.SetMousePointer(MousePointer::Default);
    moveOver(w.form.Button(7));
    EXPECT_EQ(w.form.Pointer(), MousePointer::Custom);
    moveOver(&w.form);
    EXPECT_EQ(w.form.Pointer(), MousePointer::Default);
    moveOver(w.form.Button(3));
    moveOver(w.form.List().viewport());
    EXPECT_EQ(w.form.Pointer(), MousePointer::Default);
}

TEST(Form1, ListGesturesAndButtonsReachTheirCommands) {
    WindowRig w;
    ListView1& list = w.form.List();
    auto fill = [&] {
        list.Clear();
        for (const char* path : {"/a.ods", "/b.ods", "/c.ods"}) list.Append(path);
        list.Select(2);
    };
    auto press = [&](Qt::KeyboardModifiers modifiers) {
        QKeyEvent key(QEvent::KeyPress, Qt::Key_Delete, modifiers);
        QApplication::sendEvent(&list, &key);
    };

    fill();
    press(Qt::NoModifier);
    EXPECT_EQ(Entries(list), (QStringList{"/a.ods", "/c.ods"}));
    fill();
    press(Qt::ShiftModifier | Qt::ControlModifier);
    EXPECT_EQ(Entries(list), (QStringList{"/a.ods", "/c.ods"}));
    fill();
    QMouseEvent doubleClick(QEvent::MouseButtonDblClick, QPointF(5, 5), QPointF(5, 5),
                            Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list.viewport(), &doubleClick);
    EXPECT_EQ(list.Count(), 2);
    fill();
    w.form.Button(3)->click();
    EXPECT_EQ(Entries(list), (QStringList{"/b.ods", "/a.ods", "/c.ods"}));
    EXPECT_EQ(list.SelectedPosition(), 1);
    w.form.Button(5)->click();
    EXPECT_EQ(Entries(list), (QStringList{"/a.ods", "/b.ods", "/c.ods"}));
    w.form.SetMousePointer(MousePointer::Wait);
    w.form.Button(6)->click();
    EXPECT_EQ(list.Count(), 3);
    w.form.SetMousePointer(MousePointer::Default);
    w.form.Button(6)->click();
    EXPECT_EQ(list.Count(), 0);

    // Dragging the first entry over the second exchanges them, and the selection follows.
    fill();
    auto mouse = [&](QEvent::Type type, int row, Qt::MouseButtons buttons) {
        const QPointF at = list.visualItemRect(list.topLevelItem(row)).center();
        QMouseEvent event(type, at, list.viewport()->mapToGlobal(at),
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons,
                          Qt::NoModifier);
        QApplication::sendEvent(list.viewport(), &event);
    };
    mouse(QEvent::MouseButtonPress, 0, Qt::LeftButton);
    mouse(QEvent::MouseMove, 1, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, 1, Qt::NoButton);
    EXPECT_EQ(Entries(list), (QStringList{"/b.ods", "/a.ods", "/c.ods"}));
    EXPECT_EQ(list.SelectedPosition(), 2);

    list.Clear();
    w.dialog.Files = {"/data/x.ods", "/data/y.ods"};
    w.form.Button(1)->click();
    EXPECT_EQ(Entries(list), (QStringList{"/data/x.ods", "/data/y.ods"}));
    EXPECT_TRUE(w.report.Reports.empty());
}

TEST(Form1, FolderCommandAndDropsReachTheList) {
    WindowRig w;
    const TempTree tree({"a.ods", "b.txt", "sub/c.ods"});
    ListView1& list = w.form.List();

    w.input.Answer = "ods";
    w.input.Folder = tree.Root();
    w.form.Button(4)->click();
    EXPECT_EQ(Entries(list), (QStringList{tree.Path("a.ods"), tree.Path("sub/c.ods")}));
    EXPECT_EQ(w.settings.GetSetting("Korvash", "Tessaly", "LastFolder", ""), tree.Root());
    EXPECT_EQ(w.form.Pointer(), MousePointer::Default);

    list.Clear();
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(tree.Path("b.txt")), QUrl::fromLocalFile(tree.Path("sub"))});
    QDragEnterEvent over(QPoint(10, 10), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list.viewport(), &over);
    EXPECT_TRUE(over.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list.viewport(), &drop);
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_EQ(Entries(list), (QStringList{tree.Path("b.txt"), tree.Path("sub/c.ods")}));

    QMimeData text;
    text.setText(tree.Path("a.ods"));
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list.viewport(), &enter);
    EXPECT_FALSE(enter.isAccepted());
    QDropEvent textDrop(QPointF(10, 10), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list.viewport(), &textDrop);
    EXPECT_EQ(list.Count(), 2);
    EXPECT_TRUE(w.report.Reports.empty());
}

TEST(Form1, FilesGivenAtStartComeInAsADropOfThemWould) {
    const TempTree tree({"a.ods", "b.csv", "sub/c.ods", "sub/deeper/d.xls"});
    // Its own name comes first on a command line, and this one is a file that exists.
    const QString program = QCoreApplication::applicationFilePath();

    // A full path, a relative file, an empty argument, a missing file and a relative folder.
    WindowRig given;
    ASSERT_TRUE(given.form.Form_Load());
    given.form.OpenGivenFiles({program, tree.Path("b.csv"), "a.ods", "", "gone.ods", "./sub/"},
                              tree.Root());
    const QStringList expected = tree.Paths({"b.csv", "a.ods", "sub/c.ods", "sub/deeper/d.xls"});
    EXPECT_EQ(Entries(given.form.List()), expected);
    EXPECT_TRUE(given.report.Reports.empty());
    EXPECT_TRUE(given.boxes.Shown.empty());

    // The same files dropped from the file manager.
    WindowRig dropped;
    QMimeData files;
    for (const char* path : {"b.csv", "a.ods", "gone.ods", "sub"}) {
        files.setUrls(files.urls() << QUrl::fromLocalFile(tree.Path(path)));
    }
    QDragEnterEvent over(QPoint(10, 10), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(dropped.form.List().viewport(), &over);
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(dropped.form.List().viewport(), &drop);
    EXPECT_EQ(Entries(dropped.form.List()), expected);
}

TEST(Form1, SamplesRecordedAtStartAreLoadedByTheirButton) {
    // The samples beside this test program are the ones the build puts beside tessaly.
    WindowRig w;
    ASSERT_TRUE(w.form.Form_Load());
    ASSERT_FALSE(w.settings.GetSetting("Korvash", "Tessaly", "Snapshot", "").isEmpty());

    w.form.Button(7)->click();
    w.form.Button(7)->click();

    const QStringList samples =
        QDir(QCoreApplication::applicationDirPath() + "/Samples").entryList({"*.ods"});
    ASSERT_FALSE(samples.isEmpty());
    EXPECT_EQ(w.form.List().Count(), samples.size());
    EXPECT_EQ(w.boxes.Shown.size(), 2);
    EXPECT_TRUE(w.report.Reports.empty());
}

TEST(Form1, WithoutTheSuiteTheProgramEndsBeforeTheWindowShows) {
    for (const bool yes : {false, true}) {
        WindowRig w;
        w.reachable = false;
        w.boxes.AnswerYes = yes;
        EXPECT_FALSE(w.form.Form_Load());
        ASSERT_EQ(w.boxes.Shown.size(), 1);
        EXPECT_TRUE(w.boxes.Shown[0].startsWith("Error 214878392\r\n\r\n"));
        EXPECT_EQ(w.shell.Opened.size(), yes ? 1 : 0);
        EXPECT_FALSE(w.form.isVisible());
    }
}

TEST(Form1, ClosingTheWindowMidJoinEndsTheProgramAtOnce) {
    // The window's close ends the whole process, so it is watched from outside.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto closeMidJoin = [] {
        WindowRig w;
        w.fake.Documents[QUrl::fromLocalFile("/data/a.ods").toString()] =
            FakeDocument{{{0, 0, 0, 0}}};
        w.form.List().Append("/data/a.ods");
        w.form.List().Append("/data/a.ods");
        w.beforeExit = [&] {
            const bool started = !w.log.filter("private:factory/scalc").isEmpty();
            const bool finished = w.log.contains("notice Done.") || w.boxes.Shown.contains("Done.");
            if (started && !finished) std::fprintf(stderr, "ending in the middle of a join\n");
            // The process ends without unwinding: its temporary folder goes now.
            w.settingsFolder.remove();
        };
        // The close arrives while the join lets the window handle its events.
        QCoreApplication::postEvent(&w.form, new QCloseEvent);
        w.form.Button(2)->click();
        std::fprintf(stderr, "the join went on after the close\n");
        std::exit(1);
    };
    EXPECT_EXIT(closeMidJoin(), testing::ExitedWithCode(0), "ending in the middle of a join");
}

TEST(MessageBoxReport, IsAWarningBoxWithOkAndTheTextsLineBreaks) {
    const QString text =
        BuildReportText("Division by zero", Location::PushButton2Click, 120, "help@example.org");
    const auto box = MessageBoxReport::MakeBox(text, nullptr);

    EXPECT_EQ(box->windowTitle(), "Application Error");
    EXPECT_EQ(box->icon(), QMessageBox::Warning);
    EXPECT_EQ(box->standardButtons(), QMessageBox::Ok);
    EXPECT_EQ(box->text(),
              "Division by zero\n"
              "in Tessaly2021/08/31.Form1.PushButton2_Click at line 120\n\n"
              "Please email screenshot of this message to help@example.org");
}
