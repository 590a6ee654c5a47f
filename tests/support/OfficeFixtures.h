#pragma once

// Small spreadsheets made and read through a real headless suite, shared by the tests of one
// program.

#include <QString>
#include <QStringList>
#include <com/sun/star/lang/XComponent.hpp>
#include <memory>
#include <utility>
#include <vector>

#include "uno/UnoSession.h"

namespace tessaly::test {

/// The headless suite of this test program, started on first use and ended at exit; it may
/// load the sheet mover.
std::shared_ptr<UnoSession> TestSession();

/// One sheet to write: cells by address ("C5") with what a user would type ("12", "text",
/// "=A1*2"), and number formats by address ("0.00%").
struct SheetSpec {
    QString Name;
    std::vector<std::pair<QString, QString>> Cells;
    std::vector<std::pair<QString, QString>> Formats = {};
    /// Ranges to merge ("B2:C3"), and cell styles by address.
    QStringList Merged = {};
    std::vector<std::pair<QString, QString>> Styles = {};
};

/// A cell style the document defines: its name and background colour (0xRRGGBB).
struct CellStyleSpec {
    QString Name;
    int BackColor = 0;
};

/// Writes an .ods file (an .xlsx one when the path says so); with a password, an encrypted one.
/// Formulas are calculated before the file is written.
void WriteSpreadsheet(const QString& path, const std::vector<SheetSpec>& sheets,
                      const QString& password = {},
                      const std::vector<CellStyleSpec>& cellStyles = {});

/// One line per cell of the first sheet that holds anything or is formatted: its address,
/// formula, shown text, value, number format code, cell style and whether it starts a merge.
/// Two documents whose lines are equal look and calculate alike.
QStringList DescribeCells(const css::uno::Reference<css::uno::XInterface>& document);

/// Opens a document without a window; throws RunTimeError when it cannot.
css::uno::Reference<css::lang::XComponent> OpenDocument(const QString& path);
void CloseDocument(const css::uno::Reference<css::uno::XInterface>& document);

/// The used area of a sheet, from A1, as rows of cell contents (formulas as entered, with
/// numbers and texts as shown by the formula bar).
std::vector<QStringList> SheetContents(const css::uno::Reference<css::uno::XInterface>& document,
                                       int sheetIndex = 0);

/// Sheet names, in order.
QStringList SheetNames(const css::uno::Reference<css::uno::XInterface>& document);

/// The number format of one cell of the first sheet, as its format code.
QString FormatCodeAt(const css::uno::Reference<css::uno::XInterface>& document,
                     const QString& address);

/// The formula (or the content, for other cells) and the shown text of one cell of the first
/// sheet.
QString FormulaAt(const css::uno::Reference<css::uno::XInterface>& document,
                  const QString& address);
QString TextAt(const css::uno::Reference<css::uno::XInterface>& document, const QString& address);

/// The URLs of the documents open in the test suite (new ones have none: "").
QStringList OpenDocumentUrls();
/// The URLs of the suite's recent documents.
QStringList RecentDocuments(UnoSession& session);

/// Closes the documents of the test suite that were never saved, as a user closes a window.
void CloseNewDocuments();

/// Writes the first half of a file to another, as a damaged download would leave it.
void WriteTruncatedCopy(const QString& from, const QString& to);

/// The processes whose command line holds the text.
QList<int> ProcessesWhoseCommandLineHolds(const QString& text);

/// The processes whose parent is `pid`.
QList<int> ChildProcessesOf(int pid);

}  // namespace tessaly::test
