// The main window: its layout, its pointer rules and its wiring, over a fake suite, on the
// offscreen platform; and the box that shows an error report.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QDir>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QUrl>
#include <QWindow>
#include <QtTest/QTest>
#include <cmath>
#include <functional>
#include <memory>

#include "base/ErrorReport.h"
#include "base/ReportLocations.h"
#include "engine/StoredShaping.h"
#include "startup/WindowChannel.h"
#include "tests/support/InputList.h"
#include "tests/support/QtPrinting.h"
#include "tests/support/TempTree.h"
#include "tests/support/WindowRig.h"
#include "window/JoinOptionsDialog.h"
#include "window/MessageBoxReport.h"

using namespace tessaly;
using namespace tessaly::test;

// Tests the main window, Form1, through a WindowRig that bundles the form with recording fakes:
// file dialog, input prompt, settings store, message boxes, error report, shell, a fake suite with
// its call log, and flags for reachability and exit. Tests send synthetic Qt events, or QTest
// clicks and keys to a shown, active window, then read the list's entries, the suite log, the
// boxes shown and the stored settings. Join tests queue a zero-delay timer before clicking "Start
// Joining", so its callback runs while the join yields to the event loop. WhenShown polls the same
// way for menus and dialogs, which run their own loops.
TEST(Form1, LaysOutEveryControlAtItsPlace) {
    WindowRig w;
    ASSERT_TRUE(w.form.Form_Load());

    // The controls below fit this size with an 8-pixel margin: the progress bar ends at x 8 + 520
    // = 528 and y 285 + 27 = 312, which is 8 short of 536 and 320.
    EXPECT_EQ(w.form.size(), QSize(536, 320));
    // A minimum equal to the maximum pins the size, so the window cannot be resized.
    EXPECT_EQ(w.form.minimumSize(), w.form.maximumSize());
    EXPECT_EQ(w.form.windowTitle(), "Tessaly");
    EXPECT_EQ(w.form.palette().color(QPalette::Window), QColor(Qt::white));
    EXPECT_EQ(w.form.font().family(), "Arial");
    EXPECT_TRUE(w.form.font().bold());
    EXPECT_EQ(w.form.font().pointSizeF(), 9.0);

    // Each entry pairs a control with its caption and its geometry relative to the form; the
    // caption also labels any failure.
    struct Expected {
        QWidget* widget;
        QString text;
        QRect place;
    };
    // The order of this vector is the expected tab order. Buttons are looked up by number, and the
    // numbers do not follow screen order: 3 and 5 are the move buttons, 1 adds files.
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
        // qobject_cast gives null for the list and the progress bar, so only buttons have their
        // caption, font, face and icon checked.
        if (auto* button = qobject_cast<QAbstractButton*>(c.widget)) {
            EXPECT_EQ(button->text(), c.text);
            EXPECT_EQ(button->font().pointSizeF(), 11.25) << c.text;
            EXPECT_TRUE(button->font().bold());
            EXPECT_EQ(button->palette().color(QPalette::Button), QColor(Qt::white)) << c.text;
            // Only the two move buttons may carry an icon, so each button's icon must be null
            // exactly when its caption is neither move caption.
            EXPECT_EQ(button->icon().isNull(), c.text != "Move Up" && c.text != "Move Down")
                << c.text;
        }
        // Tab order follows the list of controls (the list's own parts left aside).
        if (i + 1 < controls.size()) {
            // The focus chain also passes through the list's own child widgets, so the walk
            // continues until it reaches a widget whose parent is the form itself.
            QWidget* next = c.widget->nextInFocusChain();
            while (next->parentWidget() != &w.form) next = next->nextInFocusChain();
            EXPECT_EQ(next, controls[i + 1].widget) << c.text;
        }
    }
    // The progress bar is not a button, so its caption is checked on its own.
    EXPECT_EQ(w.form.ProgressBar()->text(), "Progress Bar");

    ListView1& list = w.form.List();
    EXPECT_EQ(list.columnCount(), 1);
    EXPECT_FALSE(list.isHeaderHidden());
    EXPECT_EQ(list.headerItem()->text(0), "Calc File(s)");
    EXPECT_EQ(list.columnWidth(0), 433);
    EXPECT_EQ(list.font().pointSizeF(), 9.0);
    // Only the start of the tooltip is fixed, leaving the rest free to change.
    EXPECT_TRUE(
        list.toolTip().startsWith("Drag and drop files here. Double-click item to remove it."));
}

TEST(Form1, WaitPointerSurvivesMovesOverButtonsAndBackground) {
    WindowRig w;
    // Sends the move straight to the widget at local (5, 5), with a matching global position, so
    // the window need not be shown.
    auto moveOver = [](QWidget* widget) {
        QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), widget->mapToGlobal(QPointF(5, 5)),
                         Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(widget, &move);
    };

    // While the pointer is Wait, hovering a button, the form and the list viewport must leave both
    // the stored pointer and the real cursor at Wait.
    w.form.SetMousePointer(MousePointer::Wait);
    moveOver(w.form.Button(2));
    moveOver(&w.form);
    moveOver(w.form.List().viewport());
    EXPECT_EQ(w.form.Pointer(), MousePointer::Wait);
    EXPECT_EQ(w.form.cursor().shape(), Qt::WaitCursor);

    // At Default, a button turns the pointer to Custom and the background restores Default; the
    // list viewport must restore Default as well after a button was hovered.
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
    // Resets the list to three entries with the second selected. The deletes below remove
    // "/b.ods", which shows that positions are counted from 1.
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
    // Delete with no modifier removes the selected entry.
    press(Qt::NoModifier);
    EXPECT_EQ(Entries(list), (QStringList{"/a.ods", "/c.ods"}));
    fill();
    // Shift and Control held do not stop Delete from removing the entry.
    press(Qt::ShiftModifier | Qt::ControlModifier);
    EXPECT_EQ(Entries(list), (QStringList{"/a.ods", "/c.ods"}));
    fill();
    // Only the count is checked after the double-click.
    QMouseEvent doubleClick(QEvent::MouseButtonDblClick, QPointF(5, 5), QPointF(5, 5),
                            Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list.viewport(), &doubleClick);
    EXPECT_EQ(list.Count(), 2);
    fill();
    // Move Up on position 2 puts "/b.ods" first, and the selection follows it to position 1.
    w.form.Button(3)->click();
    EXPECT_EQ(Entries(list), (QStringList{"/b.ods", "/a.ods", "/c.ods"}));
    EXPECT_EQ(list.SelectedPosition(), 1);
    // Move Down then returns it to position 2, restoring the original order.
    w.form.Button(5)->click();
    EXPECT_EQ(Entries(list), (QStringList{"/a.ods", "/b.ods", "/c.ods"}));
    // While the pointer is Wait, Clear List leaves all three entries; once it is Default, the same
    // click empties the list.
    w.form.SetMousePointer(MousePointer::Wait);
    w.form.Button(6)->click();
    EXPECT_EQ(list.Count(), 3);
    w.form.SetMousePointer(MousePointer::Default);
    w.form.Button(6)->click();
    EXPECT_EQ(list.Count(), 0);

    // Dragging the first entry over the second exchanges them, and the selection follows.
    fill();
    // Acts at the centre of a row's rectangle. A move carries NoButton as its own button but
    // LeftButton in the held buttons, which is how Qt describes a drag in progress.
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
    // The selection moves with "/a.ods" to position 2.
    EXPECT_EQ(list.SelectedPosition(), 2);

    list.Clear();
    // The fake dialog answers with two files; Add Calc File(s) appends them in that order, and no
    // error is reported.
    w.dialog.Files = {"/data/x.ods", "/data/y.ods"};
    w.form.Button(1)->click();
    EXPECT_EQ(Entries(list), (QStringList{"/data/x.ods", "/data/y.ods"}));
    EXPECT_TRUE(w.report.Reports.empty());
}

TEST(Form1, FolderCommandAndDropsReachTheList) {
    WindowRig w;
    const TempTree tree({"a.ods", "b.txt", "sub/c.ods"});
    ListView1& list = w.form.List();

    // The prompt answers "ods" and the tree root, so the folder command searches into "sub" and
    // leaves "b.txt" out.
    w.input.Answer = "ods";
    w.input.Folder = tree.Root();
    w.form.Button(4)->click();
    EXPECT_EQ(Entries(list), (QStringList{tree.Path("a.ods"), tree.Path("sub/c.ods")}));
    // The chosen folder is stored as LastFolder, and the pointer is back at Default once the
    // search ends.
    EXPECT_EQ(w.settings.GetSetting("Korvash", "Tessaly", "LastFolder", ""), tree.Root());
    EXPECT_EQ(w.form.Pointer(), MousePointer::Default);

    list.Clear();
    // A dropped file is taken whatever its extension, as "b.txt" shows, while the dropped folder
    // is replaced by the file inside it.
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(tree.Path("b.txt")), QUrl::fromLocalFile(tree.Path("sub"))});
    QDragEnterEvent over(QPoint(10, 10), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list.viewport(), &over);
    EXPECT_TRUE(over.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list.viewport(), &drop);
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_EQ(Entries(list), (QStringList{tree.Path("b.txt"), tree.Path("sub/c.ods")}));

    // Plain text naming a path is not a file drop: the enter is refused and the drop adds nothing,
    // so the count stays at 2.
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
    // GivenPaths takes the raw arguments and the folder that relative ones resolve against. The
    // program's own path and the empty argument add nothing, "a.ods" and "./sub/" resolve under
    // the tree root, and the folder expands to every file below it, "sub/deeper/d.xls" included.
    given.form.OpenGivenFiles(
        GivenPaths({program, tree.Path("b.csv"), "a.ods", "", "gone.ods", "./sub/"}, tree.Root()));
    // The expected order follows the arguments: "b.csv", then "a.ods", then the folder's files.
    const QStringList expected = tree.Paths({"b.csv", "a.ods", "sub/c.ods", "sub/deeper/d.xls"});
    EXPECT_EQ(Entries(given.form.List()), expected);
    EXPECT_TRUE(given.report.Reports.empty());
    // The missing one is named, not dropped without a word.
    ASSERT_EQ(given.boxes.Shown.size(), 1u);
    // The box names the missing file by its full resolved path, not by the relative "gone.ods".
    EXPECT_TRUE(given.boxes.Shown[0].contains(tree.Path("gone.ods"))) << given.boxes.Shown[0];

    // The same files dropped from the file manager.
    WindowRig dropped;
    // setUrls replaces the whole list, so each call passes the old URLs with one more appended.
    QMimeData files;
    for (const char* path : {"b.csv", "a.ods", "gone.ods", "sub"}) {
        files.setUrls(files.urls() << QUrl::fromLocalFile(tree.Path(path)));
    }
    QDragEnterEvent over(QPoint(10, 10), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(dropped.form.List().viewport(), &over);
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(dropped.form.List().viewport(), &drop);
    // The drop gives the same entries as the command line, with "gone.ods" skipped.
    EXPECT_EQ(Entries(dropped.form.List()), expected);
}

TEST(Form1, SamplesRecordedAtStartAreLoadedByTheirButton) {
    // The samples beside this test program are the ones the build puts beside tessaly.
    WindowRig w;
    ASSERT_TRUE(w.form.Form_Load());
    // Form_Load must have stored a non-empty Snapshot setting before the samples button is used.
    ASSERT_FALSE(w.settings.GetSetting("Korvash", "Tessaly", "Snapshot", "").isEmpty());

    // After two clicks the count still equals the number of samples, so the second click adds
    // nothing more; each click shows one box.
    w.form.Button(7)->click();
    w.form.Button(7)->click();

    // Only "*.ods" files in the Samples folder beside the test program are counted.
    const QStringList samples =
        QDir(QCoreApplication::applicationDirPath() + "/Samples").entryList({"*.ods"});
    ASSERT_FALSE(samples.isEmpty());
    EXPECT_EQ(w.form.List().Count(), samples.size());
    EXPECT_EQ(w.boxes.Shown.size(), 2);
    EXPECT_TRUE(w.report.Reports.empty());
}

TEST(Form1, WithoutTheSuiteTheProgramEndsBeforeTheWindowShows) {
    // Both answers to the box are tried while the suite cannot be reached.
    for (const bool yes : {false, true}) {
        WindowRig w;
        w.reachable = false;
        w.boxes.AnswerYes = yes;
        EXPECT_FALSE(w.form.Form_Load());
        ASSERT_EQ(w.boxes.Shown.size(), 1);
        // The box text opens with an error number followed by a blank line written as two CRLF
        // pairs.
        EXPECT_TRUE(w.boxes.Shown[0].startsWith("Error 214878392\r\n\r\n"));
        // A yes answer opens exactly one thing through the shell and a no opens nothing; in both
        // cases Form_Load fails and the window is never shown.
        EXPECT_EQ(w.shell.Opened.size(), yes ? 1 : 0);
        EXPECT_FALSE(w.form.isVisible());
    }
}

namespace {

// Runs `during` once, at the first moment the join lets the window handle its events.
void AtTheJoinsFirstYield(std::function<void()> during) {
    // A zero-delay single shot fires the next time the event loop runs, so it must be queued
    // before the click that starts the join, and it fires only once the join processes events.
    QTimer::singleShot(0, std::move(during));
}

// A window shown and active, so that clicks and keys reach it as the user's would.
void ShowActive(Form1& form) {
    form.show();
    form.activateWindow();
    // A failed ASSERT here returns only from this helper, so the calling test carries on.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
}

void AddFiles(WindowRig& w, const QStringList& paths) {
    for (const QString& path : paths) {
        w.fake.Documents[QUrl::fromLocalFile(path).toString()] = FakeDocument{{{0, 0, 0, 0}}};
        w.form.List().Append(path);
    }
}

}  // namespace

TEST(Form1, WhileAJoinRunsTheListAndTheCommandsThatChangeItTakeNoInput) {
    WindowRig w;
    ShowActive(w.form);
    ListView1& list = w.form.List();
    const QStringList files = {"/data/a.ods", "/data/b.ods", "/data/c.ods"};
    AddFiles(w, files);
    list.Select(1);
    w.dialog.Files = {"/data/added.ods"};

    // The buttons' states are captured inside the callback, because they are enabled again before
    // the click on "Start Joining" returns.
    std::vector<int> enabledDuring;
    AtTheJoinsFirstYield([&] {
        for (int i = 1; i <= 7; ++i) {
            if (w.form.Button(i)->isEnabled()) enabledDuring.push_back(i);
        }
        EXPECT_FALSE(list.isEnabled());
        // The user tries every way to change the list.
        for (const int button : {5, 3, 6, 1, 7})
            QTest::mouseClick(w.form.Button(button), Qt::LeftButton);
        QTest::keyClick(&list, Qt::Key_Delete);
        const QPoint first = list.visualItemRect(list.topLevelItem(0)).center();
        const QPoint second = list.visualItemRect(list.topLevelItem(1)).center();
        QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, first);
        QTest::mousePress(list.viewport(), Qt::LeftButton, {}, first);
        QTest::mouseMove(list.viewport(), second);
        QTest::mouseRelease(list.viewport(), Qt::LeftButton, {}, second);
        // None of the attempts, including the drag from the first row to the second, may have
        // changed the list.
        EXPECT_EQ(Entries(list), files);
    });
    // The click returns only when the join has ended, after the queued callback has run inside it.
    QTest::mouseClick(w.form.Button(2), Qt::LeftButton);

    // Only "Start Joining" stays, which does nothing while the join runs.
    EXPECT_EQ(enabledDuring, std::vector<int>{2});
    EXPECT_EQ(Entries(list), files);
    QStringList loaded;
    // Each load line is cut at its first comma, leaving the loaded URL, so the order of loads can
    // be compared; "added.ods" from the dialog must not appear.
    for (const QString& line : w.log) {
        if (line.startsWith("loadComponentFromURL(file://")) loaded << line.section(',', 0, 0);
    }
    EXPECT_EQ(loaded, (QStringList{"loadComponentFromURL(file:///data/a.ods",
                                   "loadComponentFromURL(file:///data/b.ods",
                                   "loadComponentFromURL(file:///data/c.ods"}));
    // The only box is the one that reports the join done.
    EXPECT_EQ(w.boxes.Shown, QStringList{"Done."});
    // Afterwards, everything takes input again.
    EXPECT_TRUE(list.isEnabled());
    for (int i = 1; i <= 7; ++i) EXPECT_TRUE(w.form.Button(i)->isEnabled()) << i;
    QTest::mouseClick(w.form.Button(6), Qt::LeftButton);
    EXPECT_EQ(list.Count(), 0);
}

TEST(Form1, ClosingTheWindowDuringAJoinAsksWhetherToStopIt) {
    for (const bool stop : {false, true}) {
        WindowRig w;
        ShowActive(w.form);
        AddFiles(w, {"/data/a.ods", "/data/b.ods"});
        w.boxes.AnswerYes = stop;
        // closed starts true, so the check fails if the callback never ran.
        bool closed = true;
        // The window system's close, as from the window's close button.
        AtTheJoinsFirstYield([&] { closed = w.form.windowHandle()->close(); });

        // The close is requested through the QWindow, the window system's path, which the form can
        // refuse, in which case close returns false.
        QTest::mouseClick(w.form.Button(2), Qt::LeftButton);

        // The close is refused whichever answer is given; the first box asks whether to stop.
        EXPECT_FALSE(closed) << stop;
        ASSERT_GE(w.boxes.Shown.size(), 2) << stop;
        EXPECT_TRUE(w.boxes.Shown[0].startsWith("A join is running. Stop it")) << stop;
        EXPECT_EQ(w.exited, stop);
        EXPECT_TRUE(w.report.Reports.empty()) << stop;
        // Stopped or not, the joined document calculates again.
        EXPECT_TRUE(w.log.contains("enableAutomaticCalculation(Target, true)")) << stop;
        if (stop) {
            EXPECT_TRUE(w.boxes.Shown.last().startsWith("The join was stopped.")) << stop;
            EXPECT_TRUE(w.boxes.Shown.last().contains("partial"));
            // With a stop, the join ends before any file is loaded.
            EXPECT_TRUE(w.log.filter("loadComponentFromURL(file://").isEmpty());
        } else {
            EXPECT_EQ(w.boxes.Shown.last(), "Done.");
            EXPECT_EQ(w.log.filter("loadComponentFromURL(file://").size(), 2);
            // Without a join, the window closes and the program ends at once.
            EXPECT_TRUE(w.form.windowHandle()->close());
            EXPECT_TRUE(w.exited);
            EXPECT_EQ(w.boxes.Shown.size(), 2);
        }
    }
}

TEST(Form1, ReturnAndEnterPressTheFocusedButtonAsSpaceDoes) {
    // Keypad Enter needs KeypadModifier to be told apart from Return; all three keys must press
    // the focused button.
    const std::pair<Qt::Key, Qt::KeyboardModifiers> keys[] = {
        {Qt::Key_Return, Qt::NoModifier},
        {Qt::Key_Enter, Qt::KeypadModifier},
        {Qt::Key_Space, Qt::NoModifier},
    };
    for (const auto& [key, modifiers] : keys) {
        WindowRig w;
        ShowActive(w.form);
        AddFiles(w, {"/data/a.ods", "/data/b.ods"});
        w.form.List().Select(2);

        // "Move Up", a button with a picture, then "Clear List".
        w.form.Button(3)->setFocus(Qt::TabFocusReason);
        // With position 2 selected, the focused Move Up swaps the two entries; TabFocusReason
        // makes the focus count as keyboard focus.
        QTest::keyClick(w.form.Button(3), key, modifiers);
        EXPECT_EQ(Entries(w.form.List()), (QStringList{"/data/b.ods", "/data/a.ods"})) << key;
        w.form.Button(6)->setFocus(Qt::TabFocusReason);
        QTest::keyClick(w.form.Button(6), key, modifiers);
        EXPECT_EQ(w.form.List().Count(), 0) << key;
    }
}

TEST(Form1, ShowsWhereTheFocusIsOnEveryControlAlsoOnAnEmptyList) {
    WindowRig w;
    ASSERT_TRUE(w.form.Form_Load());
    ShowActive(w.form);
    QWidget* const controls[] = {&w.form.List(),   w.form.Button(3), w.form.Button(5),
                                 w.form.Button(1), w.form.Button(2), w.form.Button(7)};
    for (QWidget* control : controls) {
        // Away from the control, then onto it with the Tab key's reason.
        (control == w.form.Button(7) ? w.form.Button(1) : w.form.Button(7))
            ->setFocus(Qt::TabFocusReason);
        // Focus is first put on another button, Button 1 when the control is Button 7 itself, so
        // this grab really lacks focus. Any pixel difference counts as a focus mark; the list is
        // empty here, so it must show focus with no current item.
        const QImage without = control->grab().toImage();
        control->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(control->hasFocus()) << control->objectName();
        const QImage with = control->grab().toImage();
        EXPECT_NE(with, without) << control->metaObject()->className();
    }
}

TEST(Form1, ItsColoursReadWellInALightAndInADarkDesktopTheme) {
    // A WCAG-style contrast ratio: relative luminances plus 0.05, larger over smaller. White on
    // black gives (1 + 0.05) / (0 + 0.05) = 21.
    const auto contrast = [](const QColor& a, const QColor& b) {
        const auto luminance = [](const QColor& c) {
            // Turns an sRGB channel into linear light: 0.5 gives ((0.5 + 0.055) / 1.055)^2.4,
            // about 0.214.
            const auto channel = [](double v) {
                return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
            };
            return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) +
                   0.0722 * channel(c.blueF());
        };
        const double la = luminance(a), lb = luminance(b);
        return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
    };
    const QPalette light = QApplication::palette();
    // The dark palette overrides six roles, and every other role keeps the light value.
    QPalette dark = light;
    for (const auto& [role, colour] :
         std::vector<std::pair<QPalette::ColorRole, QColor>>{{QPalette::Window, "#2d2d2d"},
                                                             {QPalette::WindowText, "#eeeeee"},
                                                             {QPalette::Button, "#353535"},
                                                             {QPalette::ButtonText, "#f0f0f0"},
                                                             {QPalette::Base, "#1e1e1e"},
                                                             {QPalette::Text, "#ffffff"}}) {
        dark.setColor(role, colour);
    }
    for (const auto& [theme, palette] :
         std::vector<std::pair<const char*, QPalette>>{{"light", light}, {"dark", dark}}) {
        // The application palette is set before the rig is built so the form is created under it;
        // the inner scope destroys the rig before the light palette is restored.
        QApplication::setPalette(palette);
        {
            WindowRig w;
            ASSERT_TRUE(w.form.Form_Load());
            w.form.List().Append("/data/a.ods");
            // The window's own look, whatever the theme: white faces.
            EXPECT_EQ(w.form.palette().color(QPalette::Window), QColor(Qt::white)) << theme;
            for (int i = 1; i <= 7; ++i) {
                const QPalette& p = w.form.Button(i)->palette();
                EXPECT_EQ(p.color(QPalette::Button), QColor(Qt::white)) << theme << i;
                // Enabled button text must reach 7:1 against its face, and disabled text 4.5:1.
                EXPECT_GE(contrast(p.color(QPalette::ButtonText), p.color(QPalette::Button)), 7.0)
                    << theme << i;
                EXPECT_GE(contrast(p.color(QPalette::Disabled, QPalette::ButtonText),
                                   p.color(QPalette::Disabled, QPalette::Button)),
                          4.5)
                    << theme << i;
            }
            const QPalette& list = w.form.List().palette();
            EXPECT_GE(contrast(list.color(QPalette::Text), list.color(QPalette::Base)), 7.0)
                << theme;
            const QPalette& bar = w.form.ProgressBar()->palette();
            EXPECT_GE(contrast(bar.color(QPalette::Text), bar.color(QPalette::Base)), 7.0) << theme;
        }
        QApplication::setPalette(light);
    }
}

TEST(MessageBoxReport, IsAWarningBoxWithOkAndTheTextsLineBreaks) {
    // The report text combines a message, a code location, a line number and a contact address.
    // The box shows them on three lines, with a blank line before the last, and the location is
    // written out as the qualified name seen below.
    const QString text =
        BuildReportText("Division by zero", Location::PushButton2Click, 120, "help@example.org");
    // The box is only built, never executed, so no modal loop blocks the test.
    const auto box = MessageBoxReport::MakeBox(text, nullptr);

    EXPECT_EQ(box->windowTitle(), "Application Error");
    EXPECT_EQ(box->icon(), QMessageBox::Warning);
    EXPECT_EQ(box->standardButtons(), QMessageBox::Ok);
    EXPECT_EQ(box->text(),
              "Division by zero\n"
              "in Tessaly2021/08/31.Form1.PushButton2_Click at line 120\n\n"
              "Please email screenshot of this message to help@example.org");
}

namespace {

// Runs `act` on the first T that shows as the active popup or modal window, as soon as it does.
template <typename T>
void WhenShown(std::function<void(T*)> act) {
    // The timer lives on the heap and is freed with deleteLater once done. It polls every 10 ms
    // for up to 500 tries, about five seconds, then records a failure and stops without calling
    // act.
    auto* const timer = new QTimer;
    // The count is kept in a shared_ptr because values captured by the lambda are const.
    auto tries = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, tries, act] {
        // Menus show as popups and dialogs as modal widgets, so the popup is checked first.
        QWidget* shown = QApplication::activePopupWidget();
        if (shown == nullptr) shown = QApplication::activeModalWidget();
        auto* const wanted = qobject_cast<T*>(shown);
        // An active T that is not yet visible is polled again rather than acted on.
        if (wanted == nullptr || !wanted->isVisible()) {
            if (++*tries < 500) return;
            ADD_FAILURE() << T::staticMetaObject.className() << " never showed";
        }
        timer->stop();
        timer->deleteLater();
        // wanted is null here only after the tries ran out.
        if (wanted != nullptr) act(wanted);
    });
    timer->start(10);
}

// A right click on a control of the window, through the window system as the user's would come.
void RightClick(Form1& form, QWidget* control) {
    // The click is sent through the QWindow, so it reaches the form as a real right click would;
    // its position is the control's centre in form coordinates.
    QTest::mouseClick(form.windowHandle(), Qt::RightButton, {},
                      control->mapTo(&form, control->rect().center()));
}

// The key, to whatever has the focus.
void Key(Qt::Key key) { QTest::keyClick(QApplication::focusWidget(), key); }

// Chooses the menu's only entry, Join Options, from the keyboard.
void ChooseJoinOptions(QMenu* menu) {
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_EQ(menu->actions()[0]->text(), "Join &Options…");
    // Down highlights the single entry and Return triggers it.
    QTest::keyClick(menu, Qt::Key_Down);
    QTest::keyClick(menu, Qt::Key_Return);
}

QAbstractButton* DialogButton(QDialog* dialog, QDialogButtonBox::StandardButton which) {
    // Takes the first button box found among the dialog's children.
    return dialog->findChild<QDialogButtonBox*>()->button(which);
}

void AddSheets(WindowRig& w, const QStringList& paths) {
    for (const QString& path : paths) {
        w.fake.Documents[QUrl::fromLocalFile(path).toString()] = FakeDocument{{{0, 0, 2, 4}}};
        w.form.List().Append(path);
    }
}

QStringList Stored(WindowRig& w) {
    QStringList stored;
    // "-" is the default for a missing key, so five dashes mean nothing was stored.
    for (const char* key : {"SkipRows", "HeaderRows", "MatchColumns", "SourceColumn", "ValuesOnly"})
        stored << w.settings.GetSetting("Korvash", "Tessaly", key, "-");
    return stored;
}

}  // namespace

TEST(Form1, JoinOptionsAreChosenInTheirDialogKeptAndShapeTheJoin) {
    WindowRig w;
    ShowActive(w.form);
    AddSheets(w, {"/data/january.ods", "/data/february.ods"});

    // Cancel keeps nothing.
    WhenShown<QMenu>(ChooseJoinOptions);
    // Both timers are queued before the right click: the menu one fires inside the menu's own
    // loop, and the dialog one once the dialog opened from the menu shows.
    WhenShown<JoinOptionsDialog>([](JoinOptionsDialog* dialog) {
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
        // A value is changed before Cancel, and still nothing may be stored.
        Key(Qt::Key_Up);
        QTest::mouseClick(DialogButton(dialog, QDialogButtonBox::Cancel), Qt::LeftButton);
    });
    // A right click on the samples button also opens the menu.
    RightClick(w.form, w.form.Button(7));
    EXPECT_EQ(Stored(w), QStringList({"-", "-", "-", "-", "-"}));

    // One title row, one header row, columns matched, the file's name, values only: each by
    // the keyboard, in the dialog's order. Matching columns without a header row is refused
    // first.
    bool refused = false;
    WhenShown<QMenu>(ChooseJoinOptions);
    WhenShown<JoinOptionsDialog>([&](JoinOptionsDialog* dialog) {
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
        // Up, Tab, Tab, Space, in the dialog's order, sets one skipped row and ticks matching
        // while header rows are still 0, which OK must refuse.
        Key(Qt::Key_Up);
        Key(Qt::Key_Tab);
        Key(Qt::Key_Tab);
        Key(Qt::Key_Space);
        QTest::mouseClick(DialogButton(dialog, QDialogButtonBox::Ok), Qt::LeftButton);
        // A refused OK leaves the dialog visible, and exactly one visible label starting "Matching
        // columns" explains why.
        refused = dialog->isVisible();
        QStringList told;
        for (const QLabel* label : dialog->findChildren<QLabel*>()) {
            if (label->isVisible() && label->text().startsWith("Matching columns"))
                told << label->text();
        }
        EXPECT_EQ(told.size(), 1);
        // The focus is back on the header rows.
        Key(Qt::Key_Up);
        // From the header rows, Tab, Tab, Down picks the source choice, then Tab and Space tick
        // values only.
        Key(Qt::Key_Tab);
        Key(Qt::Key_Tab);
        Key(Qt::Key_Down);
        Key(Qt::Key_Tab);
        Key(Qt::Key_Space);
        QTest::mouseClick(DialogButton(dialog, QDialogButtonBox::Ok), Qt::LeftButton);
    });
    RightClick(w.form, w.form.Button(2));
    EXPECT_TRUE(refused);
    // One skipped row, one header row, matching on, the file name as source, and values only, each
    // stored as text.
    EXPECT_EQ(Stored(w), QStringList({"1", "1", "True", "file", "True"}));

    // A ToolTip help event is sent as hovering would, then the tooltip text is read.
    QHelpEvent hover(QEvent::ToolTip, QPoint(5, 5), w.form.Button(2)->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(w.form.Button(2), &hover);
    EXPECT_TRUE(w.form.Button(2)->toolTip().contains(
        "Join options: the first row of each sheet left out; one header row"))
        << w.form.Button(2)->toolTip().toStdString();

    QTest::mouseClick(w.form.Button(2), Qt::LeftButton);
    EXPECT_TRUE(w.report.Reports.empty());
    EXPECT_EQ(w.boxes.Shown, QStringList{"Done."});
    // The title rows and the second header go, a Source column comes first with each row's
    // file, and the formulas become values.
    EXPECT_FALSE(w.log.filter("RemoveRows(").isEmpty()) << w.log.join('\n').toStdString();
    EXPECT_EQ(w.log.filter("InsertColumns(").size(), 1) << w.log.join('\n').toStdString();
    EXPECT_TRUE(w.log.contains("FillText(Sheet1, C0, R0:R0, Source)"))
        << w.log.join('\n').toStdString();
    EXPECT_EQ(
        w.log.filter(QRegularExpression("^FillText\\(Sheet1, C0, R1:R\\d+, february\\.ods\\)$"))
            .size(),
        1)
        << w.log.join('\n').toStdString();
    EXPECT_EQ(w.log.filter("FormulasToValues(").size(), 1) << w.log.join('\n').toStdString();
}

TEST(Form1, WithoutJoinOptionsTheJoinAsksTheSuiteWhatItAlwaysAsked) {
    const QStringList files = {"/data/january.ods", "/data/february.ods"};
    // What the join asks of the suite with no shaping at all.
    QStringList plain;
    {
        // The baseline log comes from a JoinRun built directly, with no shaping and hidden inputs.
        FakeOfficeSuite suite(plain);
        InputList list;
        QStringList shown;
        RecordingJoinWindow window(list, shown);
        RecordingReport report;
        for (const QString& path : files) {
            suite.Documents[QUrl::fromLocalFile(path).toString()] = FakeDocument{{{0, 0, 2, 4}}};
            list.Append(path);
        }
        JoinRun(suite, window, report, JoinOptions{.HiddenInputs = true}).Run();
    }
    ASSERT_FALSE(plain.isEmpty());

    // Each case leaves stored settings that must count as no shaping at all: none stored,
    // everything set then reset to the defaults, or values that cannot be read.
    const std::vector<std::pair<const char*, std::function<void(SettingsStore&)>>> cases = {
        {"nothing stored", [](SettingsStore&) {}},
        {"every option set, then none",
         [](SettingsStore& settings) {
             SaveStoredShaping(settings, {.SkipRows = 2,
                                          .HeaderRows = 1,
                                          .SourceColumn = ShapingOptions::Source::Sheet,
                                          .ValuesOnly = true});
             SaveStoredShaping(settings, {});
         }},
        {"values that are no option",
         [](SettingsStore& settings) {
             for (const char* key : {"SkipRows", "HeaderRows", "MatchColumns", "SourceColumn"})
                 settings.SaveSetting("Korvash", "Tessaly", key, "x");
             // MatchColumns alone is stored as true, without header rows, a pairing the dialog
             // refuses.
             settings.SaveSetting("Korvash", "Tessaly", "MatchColumns", "True");
         }},
    };
    for (const auto& [name, store] : cases) {
        WindowRig w;
        store(w.settings);
        ShowActive(w.form);
        AddSheets(w, files);
        QTest::mouseClick(w.form.Button(2), Qt::LeftButton);
        // The whole log must equal the baseline, call for call.
        EXPECT_EQ(w.log, plain) << name;
        EXPECT_TRUE(w.report.Reports.empty()) << name;
    }
}

TEST(Form1, JoinOptionsWaitWhileAJoinRuns) {
    WindowRig w;
    ShowActive(w.form);
    AddSheets(w, {"/data/january.ods"});
    bool offered = true;
    // The menu is opened from inside the join, so its watcher is queued within the yield callback.
    AtTheJoinsFirstYield([&] {
        WhenShown<QMenu>([&](QMenu* menu) {
            // value(0) gives null if the menu has no entry. offered starts true, so the check
            // fails if the menu never showed.
            offered = menu->actions().value(0)->isEnabled();
            QTest::keyClick(menu, Qt::Key_Escape);
        });
        RightClick(w.form, w.form.Button(2));
    });
    QTest::mouseClick(w.form.Button(2), Qt::LeftButton);
    EXPECT_FALSE(offered);
    EXPECT_EQ(w.boxes.Shown, QStringList{"Done."});
}

TEST(Form1, TheListOffersJoinOptionsTooAndARightClickThereDragsNoEntry) {
    WindowRig w;
    ShowActive(w.form);
    const QStringList files = {"/data/a.ods", "/data/b.ods", "/data/c.ods"};
    AddFiles(w, files);
    ListView1& list = w.form.List();
    const QPoint first = list.visualItemRect(list.topLevelItem(0)).center();
    const QPoint second = list.visualItemRect(list.topLevelItem(1)).center();

    // The menu opens as the button goes down; the button comes up while it shows.
    const QPoint at = list.viewport()->mapTo(&w.form, first);
    // The menu opens on the press; the release is sent while it shows, then Escape closes it.
    QString offered;
    WhenShown<QMenu>([&](QMenu* menu) {
        offered = menu->actions().value(0)->text();
        QTest::mouseRelease(w.form.windowHandle(), Qt::RightButton, {}, at);
        QTest::keyClick(menu, Qt::Key_Escape);
    });
    QTest::mousePress(w.form.windowHandle(), Qt::RightButton, {}, at);
    EXPECT_EQ(offered, "Join &Options…");

    // The pointer moves on over the next entry, no button held.
    QTest::mouseMove(list.viewport(), second);
    // After QTest's move, an explicit move with no button held is sent as well; the entry under
    // the earlier right press must not be dragged onto the second.
    QMouseEvent move(QEvent::MouseMove, second, list.viewport()->mapToGlobal(second), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(list.viewport(), &move);
    EXPECT_EQ(Entries(list), files);
    EXPECT_TRUE(w.report.Reports.empty());
}
