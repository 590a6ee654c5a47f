// A join started from the main window, shown in a real window, with a real LibreOffice.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QProgressBar>
#include <QTemporaryDir>
#include <com/sun/star/container/XEnumeration.hpp>
#include <com/sun/star/container/XEnumerationAccess.hpp>
#include <com/sun/star/frame/XDesktop.hpp>
#include <com/sun/star/lang/XMultiComponentFactory.hpp>

#include "tests/support/OfficeFixtures.h"
#include "tests/support/QtPrinting.h"
#include "tests/support/SheetReader.h"
#include "tests/support/WindowRig.h"
#include "uno/UnoOfficeSuite.h"

using namespace tessaly;
using namespace tessaly::test;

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
    form.Button(1)->click();

    form.Button(2)->click();

    EXPECT_TRUE(w.report.Reports.empty()) << w.report.Reports[0].Description;
    EXPECT_EQ(w.boxes.Shown, QStringList{"Done."});
    EXPECT_EQ(form.ProgressBar()->value(), 0);
    EXPECT_EQ(form.ProgressBar()->text(), "Progress Bar");
    EXPECT_EQ(form.Pointer(), MousePointer::Default);
    const QString artefacts = QStringLiteral(TESSALY_TEST_ARTEFACTS);
    QDir().mkpath(artefacts);
    form.grab().save(artefacts + "/main-window.png");

    // The joined document is the one left open in the suite.
    const auto context = TestSession()->Context();
    const css::uno::Reference<css::frame::XDesktop> desktop(
        context->getServiceManager()->createInstanceWithContext("com.sun.star.frame.Desktop",
                                                                context),
        css::uno::UNO_QUERY_THROW);
    const auto documents = desktop->getComponents()->createEnumeration();
    ASSERT_TRUE(documents->hasMoreElements());
    const css::uno::Reference<css::uno::XInterface> joined(documents->nextElement(),
                                                           css::uno::UNO_QUERY_THROW);
    EXPECT_FALSE(documents->hasMoreElements());
    EXPECT_EQ(SheetContents(joined),
              (std::vector<QStringList>{
                  {"first", ""}, {"", "=1+2"}, {"first, two", ""}, {"second", ""}}));
    CloseDocument(joined);
}

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
