// A join started from the main window, shown in a real window, with a real LibreOffice.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>
#include <QtTest/QTest>
#include <algorithm>
#include <com/sun/star/awt/XWindow2.hpp>
#include <com/sun/star/container/XEnumeration.hpp>
#include <com/sun/star/container/XEnumerationAccess.hpp>
#include <com/sun/star/frame/XController.hpp>
#include <com/sun/star/frame/XDesktop.hpp>
#include <com/sun/star/frame/XFrame.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/lang/XMultiComponentFactory.hpp>
#include <com/sun/star/sheet/XCalculatable.hpp>
#include <functional>
#include <vector>

#include "engine/StoredShaping.h"
#include "tests/support/OfficeFixtures.h"
#include "tests/support/QtPrinting.h"
#include "tests/support/SheetReader.h"
#include "tests/support/WindowRig.h"
#include "uno/UnoOfficeSuite.h"

using namespace tessaly;
using namespace tessaly::test;

// The first file's name holds a space, and that file brings two sheets while the second brings
// one. B2 makes the first sheet two columns wide, so the expected rows below pad each entry to two
// cells.
TEST(Form1, JoinsInARealWindowWithARealSuite) {
    QTemporaryDir folder;
    const QString first = folder.filePath("first file.ods");
    const QString second = folder.filePath("second.ods");
    WriteSpreadsheet(first,
                     {{"One", {{"A1", "first"}, {"B2", "=1+2"}}}, {"Two", {{"A1", "first, two"}}}});
    WriteSpreadsheet(second, {{"One", {{"A1", "second"}}}});

    UnoOfficeSuite suite(TestSession());
    WindowRig w(&suite);
    Form1& form = w.form;
    ASSERT_TRUE(form.Form_Load());
    form.show();
    w.dialog.Files = {first, second};
    // The dialog's Files are set before Button(1) is clicked, so adding files reads them from it
    // instead of asking the user.
    form.Button(1)->click();

    // The click returns only once the join has ended, because the checks that follow read its
    // results directly.
    form.Button(2)->click();

    // The message after << is built only when the expectation fails, so Reports[0] is read only
    // when there is at least one report.
    EXPECT_TRUE(w.report.Reports.empty()) << w.report.Reports[0].Description;
    EXPECT_EQ(w.boxes.Shown, QStringList{"Done."});
    // After the join, the progress bar returns to 0 with its resting text, and the pointer returns
    // to the default one.
    EXPECT_EQ(form.ProgressBar()->value(), 0);
    EXPECT_EQ(form.ProgressBar()->text(), "Progress Bar");
    EXPECT_EQ(form.Pointer(), MousePointer::Default);
    // TESSALY_TEST_ARTEFACTS names the folder for the screenshot, and mkpath creates any missing
    // folders before the save.
    const QString artefacts = QStringLiteral(TESSALY_TEST_ARTEFACTS);
    QDir().mkpath(artefacts);
    form.grab().save(artefacts + "/main-window.png");

    // The joined document is the one left open in the suite.
    const auto context = TestSession()->Context();
    const css::uno::Reference<css::frame::XDesktop> desktop(
        context->getServiceManager()->createInstanceWithContext("com.sun.star.frame.Desktop",
                                                                context),
        css::uno::UNO_QUERY_THROW);
    // Exactly one component must remain: the joined document. Every file that was read has been
    // closed again.
    const auto documents = desktop->getComponents()->createEnumeration();
    ASSERT_TRUE(documents->hasMoreElements());
    const css::uno::Reference<css::uno::XInterface> joined(documents->nextElement(),
                                                           css::uno::UNO_QUERY_THROW);
    EXPECT_FALSE(documents->hasMoreElements());
    // Without value-only shaping, the formula stays "=1+2" rather than its result. The rows follow
    // file order and then sheet order.
    EXPECT_EQ(SheetContents(joined),
              (std::vector<QStringList>{
                  {"first", ""}, {"", "=1+2"}, {"first, two", ""}, {"second", ""}}));
    // Later tests count the open documents, so each test closes what it leaves open.
    CloseDocument(joined);
}

namespace {

// The documents open in the test suite.
std::vector<css::uno::Reference<css::frame::XModel>> OpenModels() {
    const auto context = TestSession()->Context();
    const css::uno::Reference<css::frame::XDesktop> desktop(
        context->getServiceManager()->createInstanceWithContext("com.sun.star.frame.Desktop",
                                                                context),
        css::uno::UNO_QUERY_THROW);
    // Components that are not XModel are skipped rather than thrown on, because the query uses
    // UNO_QUERY.
    std::vector<css::uno::Reference<css::frame::XModel>> models;
    const auto documents = desktop->getComponents()->createEnumeration();
    while (documents->hasMoreElements()) {
        const css::uno::Reference<css::frame::XModel> model(documents->nextElement(),
                                                            css::uno::UNO_QUERY);
        if (model.is()) models.push_back(model);
    }
    return models;
}

// Whether the user's keys and clicks reach the document's window.
bool TakesInput(const css::uno::Reference<css::frame::XModel>& model) {
    // UNO_QUERY_THROW throws if the container window does not offer XWindow2. The visibility and
    // enabled checks need that interface.
    const css::uno::Reference<css::awt::XWindow2> window(
        model->getCurrentController()->getFrame()->getContainerWindow(), css::uno::UNO_QUERY_THROW);
    // A hidden window takes nothing either: the files being read are opened so.
    return window->isVisible() && window->isEnabled();
}

// Runs `during` once, at the first yield of the join at which `ready` holds.
void OnceDuringTheJoin(const std::function<bool()>& ready, const std::function<void()>& during) {
    // A zero-interval timer fires on every pass of the event loop. Its checks therefore run
    // whenever the join yields to events. The lambda copies ready and during, so they outlive the
    // caller's temporaries.
    auto* const timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [=] {
        if (!ready()) return;
        // The timer is stopped before during runs, so that simulated input inside during, which
        // may spin the event loop, cannot fire it again. deleteLater frees the parentless timer
        // once control is back in the event loop.
        timer->stop();
        timer->deleteLater();
        during();
    });
    timer->start(0);
}

// A window shown and active, with its files added through "Add Calc File(s)".
void ShowWithFiles(WindowRig& w, const QStringList& files) {
    // An ASSERT here returns from this helper only; the calling test carries on.
    ASSERT_TRUE(w.form.Form_Load());
    w.form.show();
    w.form.activateWindow();
    // The window must be active before any simulated mouse click, or the click may not reach it as
    // a user's would.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w.form));
    w.dialog.Files = files;
    QTest::mouseClick(w.form.Button(1), Qt::LeftButton);
}

}  // namespace

TEST(Form1, DuringAJoinNeitherTheListNorTheSuitesWindowsTakeTheUsersInput) {
    QTemporaryDir folder;
    const QStringList files = {folder.filePath("a.ods"), folder.filePath("b.ods"),
                               folder.filePath("c.ods")};
    WriteSpreadsheet(files[0], {{"One", {{"A1", "a1"}}}, {"Two", {{"A1", "a2"}}}});
    WriteSpreadsheet(files[1], {{"One", {{"A1", "b"}}}});
    WriteSpreadsheet(files[2], {{"One", {{"A1", "c"}}}});

    UnoOfficeSuite suite(TestSession());
    WindowRig w(&suite);
    ShowWithFiles(w, files);
    ListView1& list = w.form.List();
    // An entry is selected before the join, so the key and button presses tried during the join
    // have a selected entry to act on.
    list.Select(1);

    std::vector<bool> windowsTakeInput, windowsShown;
    // The joined document and the first file are open: the user tries to change the list.
    OnceDuringTheJoin(
        [] { return OpenModels().size() == 2; },
        [&] {
            for (const auto& model : OpenModels()) {
                windowsTakeInput.push_back(TakesInput(model));
                windowsShown.push_back(
                    css::uno::Reference<css::awt::XWindow2>(
                        model->getCurrentController()->getFrame()->getContainerWindow(),
                        css::uno::UNO_QUERY_THROW)
                        ->isVisible());
            }
            QTest::mouseClick(w.form.Button(5), Qt::LeftButton);
            QTest::keyClick(&list, Qt::Key_Delete);
            const QPoint first = list.visualItemRect(list.topLevelItem(0)).center();
            const QPoint third = list.visualItemRect(list.topLevelItem(2)).center();
            QTest::mousePress(list.viewport(), Qt::LeftButton, {}, first);
            QTest::mouseMove(list.viewport(), third);
            QTest::mouseRelease(list.viewport(), Qt::LeftButton, {}, third);
            QTest::mouseClick(w.form.Button(6), Qt::LeftButton);
        });
    QTest::mouseClick(w.form.Button(2), Qt::LeftButton);

    // One entry is recorded per open model. Both the joined document and the file being read
    // refuse input.
    EXPECT_EQ(windowsTakeInput, (std::vector<bool>{false, false}));
    // Only the joined document shows; the file being read does not cover the progress.
    std::sort(windowsShown.begin(), windowsShown.end());
    EXPECT_EQ(windowsShown, (std::vector<bool>{false, true}));
    EXPECT_TRUE(w.report.Reports.empty()) << w.report.Reports[0].Description;
    EXPECT_EQ(w.boxes.Shown, QStringList{"Done."});
    // The entries keep their original order, so neither the removal nor the reordering happened
    // during the join.
    EXPECT_EQ(Entries(list), files);
    const auto models = OpenModels();
    ASSERT_EQ(models.size(), 1u);
    // The joined document is the user's again, with every file in list order.
    EXPECT_TRUE(TakesInput(models[0]));
    // a.ods has two sheets and gives two rows, then b and c follow, each with one.
    EXPECT_EQ(SheetContents(models[0]), (std::vector<QStringList>{{"a1"}, {"a2"}, {"b"}, {"c"}}));
    CloseDocument(models[0]);
}

TEST(Form1, ClosingTheWindowDuringARealJoinStopsItCleanly) {
    QTemporaryDir folder;
    const QStringList files = {folder.filePath("a.ods"), folder.filePath("b.ods"),
                               folder.filePath("c.ods")};
    WriteSpreadsheet(files[0], {{"One", {{"A1", "a"}, {"B1", "=1+1"}}}});
    WriteSpreadsheet(files[1], {{"One", {{"A1", "b"}}}, {"Two", {{"A1", "b2"}}}});
    WriteSpreadsheet(files[2], {{"One", {{"A1", "c"}}}});

    UnoOfficeSuite suite(TestSession());
    WindowRig w(&suite);
    ShowWithFiles(w, files);
    w.boxes.AnswerYes = true;

    // While b is open, the user closes the window, as with its close button.
    OnceDuringTheJoin(
        [] {
            const auto models = OpenModels();
            // When b.ods is open, a.ods has already been joined. Stopping here leaves b and c
            // unjoined.
            return std::any_of(models.begin(), models.end(), [](const auto& model) {
                return model->getURL().endsWith("/b.ods");
            });
        },
        [&] { w.form.windowHandle()->close(); });
    QTest::mouseClick(w.form.Button(2), Qt::LeftButton);

    // The program ends once the join has.
    EXPECT_TRUE(w.exited);
    EXPECT_TRUE(w.report.Reports.empty()) << w.report.Reports[0].Description;
    // Only two boxes appear: the question, then the summary of the stopped join, which names b.ods
    // and c.ods as failed.
    ASSERT_EQ(w.boxes.Shown.size(), 2);
    EXPECT_TRUE(w.boxes.Shown[0].startsWith("A join is running. Stop it"));
    EXPECT_TRUE(w.boxes.Shown[1].startsWith("The join was stopped.")) << w.boxes.Shown[1];
    EXPECT_TRUE(w.boxes.Shown[1].contains("Failed: b.ods, c.ods")) << w.boxes.Shown[1];
    // The file being read is closed; the joined document holds a, calculates, and is the
    // user's.
    const auto models = OpenModels();
    ASSERT_EQ(models.size(), 1u);
    EXPECT_TRUE(TakesInput(models[0]));
    const css::uno::Reference<css::sheet::XCalculatable> calculation(models[0],
                                                                     css::uno::UNO_QUERY_THROW);
    // Automatic calculation is enabled again after the stopped join.
    EXPECT_TRUE(calculation->isAutomaticCalculationEnabled());
    EXPECT_EQ(SheetContents(models[0]), (std::vector<QStringList>{{"a", "=1+1"}}));
    CloseDocument(models[0]);
}

TEST(Form1, JoinOptionsShapeTheJoinedSheetInARealSuite) {
    QTemporaryDir folder;
    const QString first = folder.filePath("january.ods");
    const QString second = folder.filePath("february.ods");
    WriteSpreadsheet(first, {{"Sales",
                              {{"A1", "Sales of the month"},
                               {"A2", "Name"},
                               {"B2", "Value"},
                               {"A3", "apple"},
                               {"B3", "=1+2"}}}});
    // The same columns the other way round.
    WriteSpreadsheet(second, {{"Sales",
                               {{"A1", "Sales of the month"},
                                {"A2", "Value"},
                                {"B2", "Name"},
                                {"A3", "=2+3"},
                                {"B3", "pear"}}}});

    UnoOfficeSuite suite(TestSession());
    WindowRig w(&suite);
    // SkipRows drops the title row, and HeaderRows takes "Name"/"Value" as the header.
    // MatchColumns lines february's swapped columns up by header, and the Source column holds each
    // file's name. ValuesOnly turns =1+2 into 3 and =2+3 into 5.
    SaveStoredShaping(w.settings, {.SkipRows = 1,
                                   .HeaderRows = 1,
                                   .MatchColumns = true,
                                   .SourceColumn = ShapingOptions::Source::File,
                                   .ValuesOnly = true});
    ShowWithFiles(w, {first, second});

    w.form.Button(2)->click();

    EXPECT_TRUE(w.report.Reports.empty()) << w.report.Reports[0].Description;
    EXPECT_EQ(w.boxes.Shown, QStringList{"Done."});
    const auto models = OpenModels();
    ASSERT_EQ(models.size(), 1u);
    // For february, "pear" lands under Name and 5 under Value, even though its file holds them in
    // the opposite columns.
    EXPECT_EQ(SheetContents(models[0]), (std::vector<QStringList>{{"Source", "Name", "Value"},
                                                                  {"january.ods", "apple", "3"},
                                                                  {"february.ods", "pear", "5"}}));
    CloseDocument(models[0]);
}

int main(int argc, char** argv) {
    // QApplication is created before any test, because the widgets and QTest need it.
    // InitGoogleTest removes the gtest flags from argv.
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
