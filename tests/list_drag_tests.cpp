/*
 * Drives ListDrag through scripted mouse gestures and checks three results: the list's order, the
 * selections and scrolls the list records, and the pointer pictures the window sets. DragRig wires
 * a RecordingList, a DragWindow and a TestPointer into one ListDrag. It turns each Gesture into
 * the handler call the list widget would make, and a press on an entry first raises the item
 * click. Each test builds a fresh rig, so no drag state carries from one case to the next.
 */
#include <gtest/gtest.h>

#include <vector>

#include "base/ReportLocations.h"
#include "filelist/ListDrag.h"
#include "tests/support/InputList.h"
#include "tests/support/Recorders.h"
#include "tests/support/RecordingList.h"
#include "tests/support/TempTree.h"
#include "tests/support/TestPointer.h"

using namespace tessaly;
using namespace tessaly::test;

namespace {

// Five distinct texts, so that every exchange shows in the list's order.
const QStringList Five = {"a.ods", "b.ods", "c.ods", "d.ods", "e.ods"};
// Each entry is this many pixels high in the list; the list's first entry is at its top.
constexpr int EntryHeight = 20;
// A screen row between the two scrolling rows.
constexpr int MiddleRow = 330;
// The expected list-pointer entry for the picture while the program folder is the default Folder
// below: drag.ico directly inside it.
const QString Picture = QStringLiteral("picture /opt/tessaly/drag.ico");
// The list-pointer changes of a drag that is pressed on an entry and then released.
const QStringList PictureThenArrow = {Picture, "arrow"};

// The window's own pointer is the test pointer.
class DragWindow : public ListDragWindow {
public:
    // The window keeps references, so the list and the pointer must outlive it; DragRig's member
    // order provides this.
    DragWindow(const FileListView& list, TestPointer& pointer) : list_(list), pointer_(pointer) {}

    QString Folder = "/opt/tessaly";
    QPoint Cursor;
    // When set, the picture call throws the way an unloadable file would, so a test can check that
    // the drag goes on with the arrow.
    bool PictureUnreadable = false;
    /// The list's pointer changes: "picture" and the file, or "arrow".
    QStringList ListPointer;

    // Maps a point to a 1-based entry, or 0 when outside: y 47 gives 47 / 20 + 1 = 3. The y >= 0
    // test is needed because integer division truncates toward zero, so y = -5 would otherwise
    // give entry 1. A position past Count() also gives 0.
    int ListEntryAt(const QPoint& point) const override {
        const int position = point.y() / EntryHeight + 1;
        return point.y() >= 0 && position <= list_.Count() ? position : 0;
    }
    // The screen row that decides scrolling in the cases below; Move sets it before each move.
    QPoint CursorScreenPosition() const override { return Cursor; }
    QString ProgramFolder() const override { return Folder; }
    void SetListPointerPicture(const QString& path) override {
        if (PictureUnreadable) throw RunTimeError("Invalid picture: " + path);
        ListPointer << "picture " + path;
    }
    void SetListArrowPointer() override { ListPointer << "arrow"; }
    // Forwards to the TestPointer, so its Set log shows every change of the window's pointer.
    void SetMousePointer(MousePointer pointer) override { pointer_.SetMousePointer(pointer); }

private:
    const FileListView& list_;
    TestPointer& pointer_;
};

// One thing the user's hand does. An entry position of 0 is a place outside every entry.
struct Gesture {
    // ScreenRow matters only for Move; the other kinds leave it at MiddleRow.
    enum Kind { Press, ItemClick, Move, Release, Leave } What;
    int Position = 0;
    int ScreenRow = MiddleRow;
};
Gesture Press(int position) { return {Gesture::Press, position}; }
Gesture Move(int position, int screenRow = MiddleRow) {
    return {Gesture::Move, position, screenRow};
}
// The list's item click alone, with no button held down.
Gesture ItemClick(int position) { return {Gesture::ItemClick, position}; }
Gesture Release() { return {Gesture::Release}; }
Gesture Leave() { return {Gesture::Leave}; }

// Puts the point 7 pixels into the entry, at column 30: entry 1 is at y 7 and entry 3 at y 47.
// Position 0 gives y -5, above the first entry, which ListEntryAt maps back to 0.
QPoint PointOf(int position) { return {30, position == 0 ? -5 : (position - 1) * EntryHeight + 7}; }

// Members are built in declaration order. So list and pointer exist before window takes references
// to them, and all four exist before drag; reordering them would hand out references to members
// not yet built.
struct DragRig {
    RecordingList list;
    TestPointer pointer;
    DragWindow window{list, pointer};
    RecordingReport report;
    ListDrag drag{list, window, pointer, report};
    // The buttons reported with each move. Default-constructed flags are NoButton, so moves before
    // any press carry no button.
    Qt::MouseButtons held;

    explicit DragRig(const QStringList& texts) : list(texts) {}

    void Do(const Gesture& g) {
        switch (g.What) {
            case Gesture::Press:
                // The list raises the item click for a press on an entry, as the widget does.
                if (g.Position != 0) Do(ItemClick(g.Position));
                held = Qt::LeftButton;
                drag.ListView1_MouseDown(Qt::LeftButton, Qt::NoModifier, PointOf(g.Position));
                break;
            case Gesture::ItemClick:
                // The clicked entry is selected first.
                list.InputList::Select(g.Position);
                drag.ListView1_ItemClick(g.Position);
                break;
            case Gesture::Move:
                // Only the cursor's row changes between cases; the scrolling cases set it through
                // ScreenRow.
                window.Cursor = QPoint(400, g.ScreenRow);
                drag.ListView1_MouseMove(held, Qt::NoModifier, PointOf(g.Position));
                break;
            case Gesture::Release:
                // Cleared first, so any later move carries no button, as "moves after the release"
                // needs; the up event itself still names the released left button.
                held = Qt::NoButton;
                drag.ListView1_MouseUp(Qt::LeftButton, Qt::NoModifier, QPoint());
                break;
            case Gesture::Leave:
                // After this, a move with the button still held exchanges nothing, as "leaving the
                // list" expects.
                drag.PointerLeftList();
                break;
        }
    }
    void Do(const std::vector<Gesture>& gestures) {
        for (const Gesture& g : gestures) Do(g);
    }
};

}  // namespace

// Each case runs on a fresh rig. After is the list's order, Calls holds the selections and scrolls
// the list recorded, and ListPointer holds the list's pointer changes. A move swaps the carried
// text with the entry under the pointer and selects it, so a jump from 1 to 5 swaps only those
// two. A row of 304 or less scrolls to the entry above, and a row of 365 or more to the entry
// below, unless no such neighbour exists.
TEST(ListDrag, PointerSequencesExchangeScrollAndSelect) {
    const QStringList none;
    struct Case {
        const char* Name;
        QStringList Before;
        std::vector<Gesture> Gestures;
        QStringList After;
        QStringList Calls;
        QStringList ListPointer;
    };
    // Trace of "same text": x b x d e. Moving onto 2 gives b x x d e and selects 2. Entry 3 also
    // holds x, so nothing happens there. Entry 4 then swaps with the carried x at 2, giving b d x
    // x e.
    const Case cases[] = {
        {"press and release without moving",
         Five,
         {Press(3), Release()},
         Five,
         none,
         PictureThenArrow},
        {"moving on the pressed entry",
         Five,
         {Press(3), Move(3), Release()},
         Five,
         none,
         PictureThenArrow},
        {"first over second",
         Five,
         {Press(1), Move(2), Release()},
         {"b.ods", "a.ods", "c.ods", "d.ods", "e.ods"},
         {"select 2"},
         PictureThenArrow},
        {"carried slowly from top to bottom",
         Five,
         {Press(1), Move(2), Move(3), Move(4), Move(5)},
         {"b.ods", "c.ods", "d.ods", "e.ods", "a.ods"},
         {"select 2", "select 3", "select 4", "select 5"},
         {Picture}},
        {"top to bottom in one jump",
         Five,
         {Press(1), Move(5), Release()},
         {"e.ods", "b.ods", "c.ods", "d.ods", "a.ods"},
         {"select 5"},
         PictureThenArrow},
        {"outside every entry", Five, {Press(1), Move(0)}, Five, none, {Picture}},
        // Passing over the same path exchanges nothing; the next other entry takes its place.
        {"same text",
         {"x", "b", "x", "d", "e"},
         {Press(1), Move(2), Move(3), Move(4)},
         {"b", "d", "x", "x", "e"},
         {"select 2", "select 4"},
         {Picture}},
        {"row 304 over 5 shows 4",
         Five,
         {Press(1), Move(5, 304)},
         {"e.ods", "b.ods", "c.ods", "d.ods", "a.ods"},
         {"select 5", "scroll 4"},
         {Picture}},
        {"row 304 over 1",
         Five,
         {Press(2), Move(1, 304)},
         {"b.ods", "a.ods", "c.ods", "d.ods", "e.ods"},
         {"select 1"},
         {Picture}},
        {"row 305",
         Five,
         {Press(4), Move(5, 305)},
         {"a.ods", "b.ods", "c.ods", "e.ods", "d.ods"},
         {"select 5"},
         {Picture}},
        {"row 364",
         Five,
         {Press(2), Move(1, 364)},
         {"b.ods", "a.ods", "c.ods", "d.ods", "e.ods"},
         {"select 1"},
         {Picture}},
        {"row 365 over 1 shows 2",
         Five,
         {Press(2), Move(1, 365)},
         {"b.ods", "a.ods", "c.ods", "d.ods", "e.ods"},
         {"select 1", "scroll 2"},
         {Picture}},
        {"row 900 over 4 shows 5",
         Five,
         {Press(1), Move(4, 900)},
         {"d.ods", "b.ods", "c.ods", "a.ods", "e.ods"},
         {"select 4", "scroll 5"},
         {Picture}},
        {"row 365 over the last",
         Five,
         {Press(1), Move(5, 365)},
         {"e.ods", "b.ods", "c.ods", "d.ods", "a.ods"},
         {"select 5"},
         {Picture}},
        {"no exchange, no scroll",
         Five,
         {Press(3), Move(3, 100), Move(3, 900)},
         Five,
         none,
         {Picture}},
        {"moves without a button", Five, {Move(1), Move(2), Move(5, 900)}, Five, none, none},
        {"item click without a button", Five, {ItemClick(1), Move(2)}, Five, none, {Picture}},
        {"moves after the release",
         Five,
         {Press(1), Release(), Move(2)},
         Five,
         none,
         PictureThenArrow},
        {"press outside every entry after a drag",
         Five,
         {Press(1), Move(2), Release(), Press(0), Move(4), Release()},
         {"b.ods", "a.ods", "c.ods", "d.ods", "e.ods"},
         {"select 2"},
         {Picture, "arrow", "arrow"}},
        {"leaving the list",
         Five,
         {Press(1), Leave(), Move(2), Release()},
         Five,
         none,
         PictureThenArrow},
        {"a new press after leaving",
         Five,
         {Press(1), Leave(), Release(), Press(3), Move(4)},
         {"a.ods", "b.ods", "d.ods", "c.ods", "e.ods"},
         {"select 4"},
         {Picture, "arrow", Picture}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        DragRig rig(c.Before);
        rig.Do(c.Gestures);
        EXPECT_EQ(rig.list.Texts(), c.After);
        EXPECT_EQ(rig.list.Calls, c.Calls);
        EXPECT_EQ(rig.window.ListPointer, c.ListPointer);
        // Every case is expected to pass without a single report.
        EXPECT_TRUE(rig.report.Reports.empty());
    }
}

// The picture call throws, yet no report is shown. The list's pointer keeps only the arrow set at
// the release, and the exchange still happens.
TEST(ListDrag, WithoutItsPictureTheListKeepsTheArrowAndStillDrags) {
    DragRig rig(Five);
    rig.window.PictureUnreadable = true;
    rig.Do({Press(1), Move(2), Release()});
    EXPECT_EQ(rig.list.Texts(), (QStringList{"b.ods", "a.ods", "c.ods", "d.ods", "e.ods"}));
    EXPECT_EQ(rig.window.ListPointer, QStringList{"arrow"});
    EXPECT_TRUE(rig.report.Reports.empty());
}

// The program folder is bin, and its sibling share/tessaly holds drag.ico, so that file is the
// picture rather than one beside the program.
TEST(ListDrag, ThePictureComesFromTheDataFolder) {
    const TempTree installed({"bin/tessaly", "share/tessaly/drag.ico"});
    DragRig rig(Five);
    rig.window.Folder = installed.Path("bin");
    rig.Do({Press(1), Release()});
    EXPECT_EQ(rig.window.ListPointer,
              (QStringList{"picture " + installed.Path("share/tessaly/drag.ico"), "arrow"}));
}

// Each Move sets the window's pointer to Default, even a move without a button, unless the pointer
// is already Wait. So the two moves give two sets, and a Wait pointer gets none while the drag
// still swaps entries 1 and 2.
TEST(ListDrag, EveryMoveResetsTheWindowPointerUnlessItWaits) {
    using P = MousePointer;
    struct Case {
        P Before;
        std::vector<P> Set;
    };
    const Case cases[] = {{P::Custom, {P::Default, P::Default}},
                          {P::Default, {P::Default, P::Default}},
                          {P::Wait, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.Before));
        DragRig rig(Five);
        rig.pointer.Value = c.Before;
        rig.Do({Move(1), Press(1), Move(2)});
        EXPECT_EQ(rig.pointer.Set, c.Set);
        // Waiting or not, the drag works.
        EXPECT_EQ(rig.list.TextAt(2), "a.ods");
    }
}

// The carried entry 5 is removed before the move, so the move to 4 swaps nothing and reports
// nothing; the list is just its first four texts.
TEST(ListDrag, AnEntryRemovedDuringTheDragIsNoLongerCarried) {
    DragRig rig(Five);
    rig.Do(Press(5));
    rig.list.RemoveAt(5);
    rig.Do(Move(4));
    EXPECT_EQ(rig.list.Texts(), Five.first(4));
    EXPECT_TRUE(rig.report.Reports.empty());
}

// Every select throws. The move to 2 at row 900 swaps a and b, fails to select, and still scrolls
// to 3. The move to 3 swaps the carried a with c. Each failed select gives one report at the
// mouse-move location, and the scroll is the only call recorded.
TEST(ListDrag, AFailingStepIsReportedAndTheMoveGoesOn) {
    DragRig rig(Five);
    rig.list.FailOn = "select";
    rig.Do({Press(1), Move(2, 900), Move(3)});
    ASSERT_EQ(rig.report.Steps(), (std::vector<int>{114, 114}));
    EXPECT_EQ(rig.report.Reports[0].Location, Location::ListView1MouseMove);
    // The dragged text was still carried along and the neighbour shown.
    EXPECT_EQ(rig.list.Texts(), (QStringList{"b.ods", "c.ods", "a.ods", "d.ods", "e.ods"}));
    EXPECT_EQ(rig.list.Calls, QStringList{"scroll 3"});
}
