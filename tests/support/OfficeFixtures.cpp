/*
 * Creates, opens and closes spreadsheet documents through one headless office session per test
 * program, and reports what that session has open. TestSession starts the session on first use and
 * keeps it in a gtest global environment, whose TearDown shuts it down and releases the profile
 * lock once all tests have run. WriteSpreadsheet builds a hidden Calc document in a fixed order:
 * cell styles, then every sheet, then named ranges, then each sheet's cells and features. It then
 * recalculates, stores the file with a filter chosen by the path's extension, and closes the
 * document. OpenDocuments enumerates the desktop's components for OpenDocumentUrls and
 * CloseNewDocuments, while Desktop and OpenDocuments reach the office through TestSession, so the
 * first document call starts it.
 */
#include "tests/support/OfficeFixtures.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <com/sun/star/awt/Rectangle.hpp>
#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/container/XEnumeration.hpp>
#include <com/sun/star/container/XEnumerationAccess.hpp>
#include <com/sun/star/container/XNameAccess.hpp>
#include <com/sun/star/container/XNameContainer.hpp>
#include <com/sun/star/container/XNamed.hpp>
#include <com/sun/star/frame/XComponentLoader.hpp>
#include <com/sun/star/frame/XDesktop.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/frame/XStorable.hpp>
#include <com/sun/star/lang/XMultiComponentFactory.hpp>
#include <com/sun/star/lang/XMultiServiceFactory.hpp>
#include <com/sun/star/sheet/ConditionOperator.hpp>
#include <com/sun/star/sheet/FilterOperator.hpp>
#include <com/sun/star/sheet/TableFilterField.hpp>
#include <com/sun/star/sheet/ValidationType.hpp>
#include <com/sun/star/sheet/XCalculatable.hpp>
#include <com/sun/star/sheet/XCellAddressable.hpp>
#include <com/sun/star/sheet/XCellRangeAddressable.hpp>
#include <com/sun/star/sheet/XNamedRanges.hpp>
#include <com/sun/star/sheet/XSheetAnnotations.hpp>
#include <com/sun/star/sheet/XSheetAnnotationsSupplier.hpp>
#include <com/sun/star/sheet/XSheetCondition.hpp>
#include <com/sun/star/sheet/XSheetConditionalEntries.hpp>
#include <com/sun/star/sheet/XSheetFilterDescriptor.hpp>
#include <com/sun/star/sheet/XSheetFilterable.hpp>
#include <com/sun/star/sheet/XSpreadsheetDocument.hpp>
#include <com/sun/star/sheet/XSpreadsheets.hpp>
#include <com/sun/star/style/XStyleFamiliesSupplier.hpp>
#include <com/sun/star/table/XCell.hpp>
#include <com/sun/star/table/XCellRange.hpp>
#include <com/sun/star/table/XColumnRowRange.hpp>
#include <com/sun/star/table/XTableCharts.hpp>
#include <com/sun/star/table/XTableChartsSupplier.hpp>
#include <com/sun/star/table/XTableColumns.hpp>
#include <com/sun/star/table/XTableRows.hpp>
#include <com/sun/star/util/Date.hpp>
#include <com/sun/star/util/XCloseable.hpp>
#include <com/sun/star/util/XMergeable.hpp>
#include <com/sun/star/util/XNumberFormats.hpp>
#include <com/sun/star/util/XNumberFormatsSupplier.hpp>

#include "base/RunTimeError.h"
#include "tests/support/SheetReader.h"
#include "uno/UnoStrings.h"

using namespace css;

namespace tessaly::test {

namespace {

// Holds the session, the profile lock and any temporary profile for the whole test program; gtest
// calls TearDown once after the last test.
class SuiteEnvironment : public testing::Environment {
public:
    // The office is shut down before the lock descriptor is closed, so the kept profile is
    // released only after the office has stopped using it; closing the descriptor also drops the
    // flock.
    void TearDown() override {
        if (session) session->Shutdown();
        session.reset();
        if (lock >= 0) ::close(lock);
    }
    std::shared_ptr<UnoSession> session;
    // Descriptor of the kept profile's lock file; it stays -1 until TestSession runs, or when
    // opening the file fails.
    int lock = -1;
    // Set only when the kept profile could not be locked, so that this program runs on a temporary
    // profile of its own.
    std::unique_ptr<QTemporaryDir> ownProfile;
};

// The function-local static makes the environment get registered exactly once; gtest takes
// ownership of the object passed to AddGlobalTestEnvironment.
SuiteEnvironment* Environment() {
    static SuiteEnvironment* environment =
        static_cast<SuiteEnvironment*>(testing::AddGlobalTestEnvironment(new SuiteEnvironment));
    return environment;
}
// Registered before main runs, so that the suite is ended when the tests are done.
[[maybe_unused]] const bool registered = (Environment(), true);

// Builds a UNO property sequence in the order given; for example, {{"Hidden", true}} gives one
// PropertyValue named Hidden holding true.
uno::Sequence<beans::PropertyValue> Properties(
    std::initializer_list<std::pair<const char*, uno::Any>> values) {
    uno::Sequence<beans::PropertyValue> result(static_cast<sal_Int32>(values.size()));
    int i = 0;
    for (const auto& [name, value] : values) {
        result.getArray()[i].Name = rtl::OUString::createFromAscii(name);
        result.getArray()[i].Value = value;
        ++i;
    }
    return result;
}

// Creates the desktop service in the test session's context on each call; UNO_QUERY_THROW throws
// if the service lacks XComponentLoader.
uno::Reference<frame::XComponentLoader> Desktop() {
    const auto context = TestSession()->Context();
    return uno::Reference<frame::XComponentLoader>(
        context->getServiceManager()->createInstanceWithContext("com.sun.star.frame.Desktop",
                                                                context),
        uno::UNO_QUERY_THROW);
}

// Turns a local path into a percent-encoded file URL; decoding it as Latin-1 loses nothing because
// the encoded form is plain ASCII.
rtl::OUString Url(const QString& path) {
    return ToOUString(QString::fromLatin1(QUrl::fromLocalFile(path).toEncoded()));
}

}  // namespace

// Only the first call builds the session; every later call returns the same shared pointer.
std::shared_ptr<UnoSession> TestSession() {
    SuiteEnvironment* environment = Environment();
    if (!environment->session) {
        SuiteSettings settings;
        settings.SuiteMode = SuiteSettings::Mode::PrivateHeadless;
        // The pipe name carries this process id, so test programs running side by side talk to
        // separate offices.
        settings.PipeName = PrivatePipeName(QStringLiteral("tessaly-test-%1").arg(getpid()));
        // Test programs running at the same time cannot share a profile: the later ones get a
        // fresh one of their own.
        const QString kept = QStringLiteral(TESSALY_TEST_PROFILE);
        QDir().mkpath(kept);
        // The lock file sits beside the kept profile folder; if it cannot be opened, lock stays -1
        // and the temporary-profile branch below is taken.
        environment->lock = ::open(QFile::encodeName(kept + ".lock").constData(),
                                   O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        settings.SheetMoverLibrary = QStringLiteral(TESSALY_SHEET_MOVER);
        // LOCK_NB makes a lock already held by another program fail at once instead of blocking,
        // so a second concurrent test program gets a fresh QTemporaryDir; the lock is held until
        // TearDown closes the descriptor.
        if (environment->lock >= 0 && ::flock(environment->lock, LOCK_EX | LOCK_NB) == 0) {
            settings.ProfileFolder = kept;
            settings.ProfileKept = true;
        } else {
            environment->ownProfile = std::make_unique<QTemporaryDir>();
            settings.ProfileFolder = environment->ownProfile->path();
        }
        environment->session = std::make_shared<UnoSession>(settings);
    }
    return environment->session;
}

void WriteSpreadsheet(const QString& path, const std::vector<SheetSpec>& sheets,
                      const QString& password, const std::vector<CellStyleSpec>& cellStyles,
                      bool dates1904) {
    // The private:factory/scalc URL makes a new, empty Calc document, and Hidden keeps it from
    // opening a window.
    const auto document = Desktop()->loadComponentFromURL("private:factory/scalc", "_blank", 0,
                                                          Properties({{"Hidden", uno::Any(true)}}));
    // The null date is set first, before any cell is written.
    if (dates1904) {
        uno::Reference<beans::XPropertySet>(document, uno::UNO_QUERY_THROW)
            ->setPropertyValue("NullDate", uno::Any(util::Date(1, 1, 1904)));
    }
    const uno::Reference<sheet::XSpreadsheetDocument> spreadsheet(document, uno::UNO_QUERY_THROW);
    const auto sheetCollection = spreadsheet->getSheets();
    const uno::Reference<util::XNumberFormatsSupplier> formatSupplier(document,
                                                                      uno::UNO_QUERY_THROW);
    const auto formats = formatSupplier->getNumberFormats();
    // A style whose name already exists (such as "Default") is changed in place; any other name
    // gets a new CellStyle, which is inserted before its properties are set.
    if (!cellStyles.empty()) {
        const uno::Reference<container::XNameContainer> styles(
            uno::Reference<style::XStyleFamiliesSupplier>(document, uno::UNO_QUERY_THROW)
                ->getStyleFamilies()
                ->getByName("CellStyles"),
            uno::UNO_QUERY_THROW);
        for (const CellStyleSpec& wanted : cellStyles) {
            const rtl::OUString name = ToOUString(wanted.Name);
            uno::Reference<beans::XPropertySet> style;
            if (styles->hasByName(name)) {
                style.set(styles->getByName(name), uno::UNO_QUERY_THROW);
            } else {
                style.set(uno::Reference<lang::XMultiServiceFactory>(document, uno::UNO_QUERY_THROW)
                              ->createInstance("com.sun.star.style.CellStyle"),
                          uno::UNO_QUERY_THROW);
                styles->insertByName(name, uno::Any(style));
            }
            // A negative BackColor leaves the background unchanged, and an empty FontName leaves
            // the font unchanged.
            if (wanted.BackColor >= 0)
                style->setPropertyValue("CellBackColor", uno::Any(sal_Int32(wanted.BackColor)));
            if (!wanted.FontName.isEmpty())
                style->setPropertyValue("CharFontName", uno::Any(ToOUString(wanted.FontName)));
        }
    }

    // Every sheet is there before any name or formula names it.
    for (std::size_t i = 0; i < sheets.size(); ++i) {
        // A new document already has a sheet at index 0, so the first spec renames it, while later
        // specs insert at position i, which keeps the sheets in spec order.
        if (i == 0) {
            uno::Reference<container::XNamed>(SheetAt(document, 0), uno::UNO_QUERY_THROW)
                ->setName(ToOUString(sheets[i].Name));
        } else {
            sheetCollection->insertNewByName(ToOUString(sheets[i].Name), sal_Int16(i));
        }
    }
    for (std::size_t i = 0; i < sheets.size(); ++i) {
        for (const auto& [name, expression] : sheets[i].Names) {
            // Each name's reference position is A1 (column 0, row 0) of the sheet that lists it,
            // so relative references in its expression count from there.
            const uno::Reference<sheet::XNamedRanges> names(
                uno::Reference<beans::XPropertySet>(document, uno::UNO_QUERY_THROW)
                    ->getPropertyValue("NamedRanges"),
                uno::UNO_QUERY_THROW);
            names->addNewByName(ToOUString(name), ToOUString(expression),
                                table::CellAddress(sal_Int16(i), 0, 0), 0);
        }
    }
    // Features are applied per sheet in a fixed order; hidden rows come after the filter, so rows
    // stay hidden by hand on top of whatever the filter hides.
    for (std::size_t i = 0; i < sheets.size(); ++i) {
        const SheetSpec& wanted = sheets[i];
        const auto sheet = SheetAt(document, int(i));
        for (const auto& [address, content] : wanted.Cells) {
            // getCellRangeByName takes an address such as "C5", and the range's first cell
            // receives the content as typed text, formula or not.
            const uno::Reference<table::XCellRange> cell(
                sheet->getCellRangeByName(ToOUString(address)));
            uno::Reference<table::XCell>(cell->getCellByPosition(0, 0))
                ->setFormula(ToOUString(content));
        }
        for (const auto& [address, code] : wanted.Formats) {
            const lang::Locale locale;
            // queryKey looks up the code in the default locale; a negative key means the code is
            // unknown, so it is added and the new key is used.
            sal_Int32 key = formats->queryKey(ToOUString(code), locale, false);
            if (key < 0) key = formats->addNew(ToOUString(code), locale);
            const uno::Reference<beans::XPropertySet> cell(
                sheet->getCellRangeByName(ToOUString(address)), uno::UNO_QUERY_THROW);
            cell->setPropertyValue("NumberFormat", uno::Any(key));
        }
        // Each listed range, such as "B2:C3", is merged into one cell.
        for (const QString& range : wanted.Merged) {
            uno::Reference<util::XMergeable>(sheet->getCellRangeByName(ToOUString(range)),
                                             uno::UNO_QUERY_THROW)
                ->merge(true);
        }
        for (const auto& [address, style] : wanted.Styles) {
            uno::Reference<beans::XPropertySet>(sheet->getCellRangeByName(ToOUString(address)),
                                                uno::UNO_QUERY_THROW)
                ->setPropertyValue("CellStyle", uno::Any(ToOUString(style)));
        }
        // The range's ConditionalFormat object is fetched, given one entry, and set back, because
        // Calc applies changes to this object only when the property is written again.
        for (const auto& [range, formula] : wanted.Conditions) {
            const uno::Reference<beans::XPropertySet> cells(
                sheet->getCellRangeByName(ToOUString(range)), uno::UNO_QUERY_THROW);
            const uno::Reference<sheet::XSheetConditionalEntries> entries(
                cells->getPropertyValue("ConditionalFormat"), uno::UNO_QUERY_THROW);
            // Its relative references count from the range's first cell.
            const table::CellRangeAddress at =
                uno::Reference<sheet::XCellRangeAddressable>(cells, uno::UNO_QUERY_THROW)
                    ->getRangeAddress();
            // The entry shows the cells in the "Good" style wherever the formula is true.
            entries->addNew(
                Properties({{"Operator", uno::Any(sheet::ConditionOperator_FORMULA)},
                            {"Formula1", uno::Any(ToOUString(formula))},
                            {"SourcePosition",
                             uno::Any(table::CellAddress(at.Sheet, at.StartColumn, at.StartRow))},
                            {"StyleName", uno::Any(rtl::OUString("Good"))}}));
            cells->setPropertyValue("ConditionalFormat", uno::Any(entries));
        }
        if (wanted.Hidden) {
            uno::Reference<beans::XPropertySet>(sheet, uno::UNO_QUERY_THROW)
                ->setPropertyValue("IsVisible", uno::Any(false));
        }
        // Each range gets list validation whose Formula1 names the source of the list, for example
        // "$Lists.$A$1:$A$3"; the Validation object is written back so that the change takes
        // effect.
        for (const auto& [range, formula] : wanted.Lists) {
            const uno::Reference<beans::XPropertySet> cells(
                sheet->getCellRangeByName(ToOUString(range)), uno::UNO_QUERY_THROW);
            const uno::Reference<beans::XPropertySet> check(cells->getPropertyValue("Validation"),
                                                            uno::UNO_QUERY_THROW);
            check->setPropertyValue("Type", uno::Any(sheet::ValidationType_LIST));
            uno::Reference<sheet::XSheetCondition>(check, uno::UNO_QUERY_THROW)
                ->setFormula1(ToOUString(formula));
            cells->setPropertyValue("Validation", uno::Any(check));
        }
        if (!wanted.FilterRange.isEmpty()) {
            const uno::Reference<sheet::XSheetFilterable> range(
                sheet->getCellRangeByName(ToOUString(wanted.FilterRange)), uno::UNO_QUERY_THROW);
            // createFilterDescriptor(true) gives an empty descriptor; its single field keeps the
            // rows whose first column equals FilterShows, and ContainsHeader keeps the range's
            // first row out of the test.
            const auto descriptor = range->createFilterDescriptor(true);
            sheet::TableFilterField field;
            field.Field = 0;
            field.Operator = sheet::FilterOperator_EQUAL;
            field.IsNumeric = false;
            field.StringValue = ToOUString(wanted.FilterShows);
            descriptor->setFilterFields(uno::Sequence<sheet::TableFilterField>(&field, 1));
            uno::Reference<beans::XPropertySet>(descriptor, uno::UNO_QUERY_THROW)
                ->setPropertyValue("ContainsHeader", uno::Any(true));
            range->filter(descriptor);
        }
        // One chart named "Chart" is drawn at the sheet's origin, 8000 by 5000 in 1/100 mm, from
        // the given range, with its first row taken as column headers and no row headers.
        if (!wanted.Chart.isEmpty()) {
            const uno::Reference<sheet::XCellRangeAddressable> range(
                sheet->getCellRangeByName(ToOUString(wanted.Chart)), uno::UNO_QUERY_THROW);
            const table::CellRangeAddress source = range->getRangeAddress();
            uno::Reference<table::XTableChartsSupplier>(sheet, uno::UNO_QUERY_THROW)
                ->getCharts()
                ->addNewByName("Chart", awt::Rectangle(0, 0, 8000, 5000),
                               uno::Sequence<table::CellRangeAddress>(&source, 1), true, false);
        }
        for (const auto& [address, text] : wanted.Comments) {
            // The annotation API takes a CellAddress, so the address text is first resolved to its
            // first cell to read that cell's address.
            const table::CellAddress at =
                uno::Reference<sheet::XCellAddressable>(
                    sheet->getCellRangeByName(ToOUString(address))->getCellByPosition(0, 0),
                    uno::UNO_QUERY_THROW)
                    ->getCellAddress();
            uno::Reference<sheet::XSheetAnnotationsSupplier>(sheet, uno::UNO_QUERY_THROW)
                ->getAnnotations()
                ->insertNew(at, ToOUString(text));
        }
        for (const auto& [column, width] : wanted.ColumnWidths) {
            const uno::Reference<table::XColumnRowRange> columns(sheet, uno::UNO_QUERY_THROW);
            // Columns are counted from 0, and the width is in 1/100 mm.
            uno::Reference<beans::XPropertySet>(columns->getColumns()->getByIndex(column),
                                                uno::UNO_QUERY_THROW)
                ->setPropertyValue("Width", uno::Any(sal_Int32(width)));
        }
        for (const int row : wanted.HiddenRows) {
            const uno::Reference<table::XColumnRowRange> rows(sheet, uno::UNO_QUERY_THROW);
            // HiddenRows counts from 1, so a listed row 3 hides row index 2.
            uno::Reference<beans::XPropertySet>(rows->getRows()->getByIndex(row - 1),
                                                uno::UNO_QUERY_THROW)
                ->setPropertyValue("IsVisible", uno::Any(false));
        }
    }
    // Recalculating before storing makes the saved file carry computed formula results.
    uno::Reference<sheet::XCalculatable>(document, uno::UNO_QUERY_THROW)->calculateAll();
    // The extension test is case-sensitive: "a.xlsx" is saved as Excel 2007 XML and "a.fods" as
    // flat ODS, while "a.XLSX" or any other path falls through to calc8, the ODS format.
    const uno::Any filter(path.endsWith(".xlsx") ? rtl::OUString("Calc MS Excel 2007 XML")
                          : path.endsWith(".fods")
                              ? rtl::OUString("OpenDocument Spreadsheet Flat XML")
                              : rtl::OUString("calc8"));
    // The Password property is added only when a password is given, which makes the stored file
    // encrypted.
    auto arguments = password.isEmpty()
                         ? Properties({{"FilterName", filter}, {"Overwrite", uno::Any(true)}})
                         : Properties({{"FilterName", filter},
                                       {"Overwrite", uno::Any(true)},
                                       {"Password", uno::Any(ToOUString(password))}});
    // storeToURL writes a copy without changing the document's own URL, and Overwrite replaces any
    // file already at the path.
    uno::Reference<frame::XStorable>(document, uno::UNO_QUERY_THROW)
        ->storeToURL(Url(path), arguments);
    CloseDocument(document);
}

// Both an empty load result and a UNO exception come out as RunTimeError, the latter carrying the
// exception's message.
uno::Reference<lang::XComponent> OpenDocument(const QString& path) {
    try {
        const auto document = Desktop()->loadComponentFromURL(
            Url(path), "_blank", 0, Properties({{"Hidden", uno::Any(true)}}));
        if (!document.is()) throw RunTimeError("no document: " + path);
        return document;
    } catch (const uno::Exception& e) {
        throw RunTimeError(ToQString(e.Message));
    }
}

void CloseDocument(const uno::Reference<uno::XInterface>& document) {
    // close(true) hands ownership to any listener that vetoes the close; UNO_QUERY_THROW throws
    // when the object is not closeable.
    uno::Reference<util::XCloseable>(document, uno::UNO_QUERY_THROW)->close(true);
}

namespace {
// Components that are not XModel, and so are not documents, are skipped, because UNO_QUERY gives
// an empty reference for them.
std::vector<uno::Reference<frame::XModel>> OpenDocuments() {
    const auto context = TestSession()->Context();
    const uno::Reference<frame::XDesktop> desktop(
        context->getServiceManager()->createInstanceWithContext("com.sun.star.frame.Desktop",
                                                                context),
        uno::UNO_QUERY_THROW);
    std::vector<uno::Reference<frame::XModel>> models;
    const auto documents = desktop->getComponents()->createEnumeration();
    while (documents->hasMoreElements()) {
        const uno::Reference<frame::XModel> model(documents->nextElement(), uno::UNO_QUERY);
        if (model.is()) models.push_back(model);
    }
    return models;
}
}  // namespace

QStringList OpenDocumentUrls() {
    QStringList urls;
    for (const auto& model : OpenDocuments()) urls << ToQString(model->getURL());
    return urls;
}

// Reads the PickList item list from the configuration of the given session, not the test session;
// its element names are the URLs.
QStringList RecentDocuments(UnoSession& session) {
    const auto context = session.Context();
    const auto provider = context->getServiceManager()->createInstanceWithContext(
        "com.sun.star.configuration.ConfigurationProvider", context);
    const uno::Reference<lang::XMultiServiceFactory> configuration(provider, uno::UNO_QUERY_THROW);
    beans::PropertyValue nodePath;
    nodePath.Name = "nodepath";
    nodePath.Value <<= rtl::OUString(
        "/org.openoffice.Office.Histories/Histories/"
        "org.openoffice.Office.Histories:HistoryInfo['PickList']/ItemList");
    uno::Sequence<uno::Any> where(1);
    where.getArray()[0] <<= nodePath;
    const uno::Reference<container::XNameAccess> items(
        configuration->createInstanceWithArguments("com.sun.star.configuration.ConfigurationAccess",
                                                   where),
        uno::UNO_QUERY_THROW);
    QStringList urls;
    for (const auto& url : items->getElementNames()) urls << ToQString(url);
    return urls;
}

void CloseNewDocuments() {
    for (const auto& model : OpenDocuments()) {
        // An empty URL marks a document that was never loaded from a file or stored to one.
        if (model->getURL().isEmpty()) CloseDocument(model);
    }
}

// Either file failing to open throws; the copy keeps the first size / 2 bytes, so a file of 1001
// bytes leaves 500 behind.
void WriteTruncatedCopy(const QString& from, const QString& to) {
    QFile whole(from);
    QFile truncated(to);
    if (!whole.open(QIODevice::ReadOnly) || !truncated.open(QIODevice::WriteOnly)) {
        throw RunTimeError("cannot copy " + from + " to " + to);
    }
    truncated.write(whole.readAll().left(int(whole.size() / 2)));
}

}  // namespace tessaly::test
