#pragma once

// Small spreadsheets made and opened through a real headless suite, shared by the tests of one
// program; tests/support/SheetReader.h reads them.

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
    /// A filter, set last: the range it covers, its first row a header ("A1:B7"), and the text
    /// that the range's first column must hold for a row to show ("a").
    QString FilterRange = {};
    QString FilterShows = {};
    /// Rows hidden by hand, from 1, hidden once the filter is set.
    std::vector<int> HiddenRows = {};
    /// Column widths in 1/100 mm, by 0-based column.
    std::vector<std::pair<int, int>> ColumnWidths = {};
    /// A range whose chart is drawn on the sheet ("A1:B2"), and comments by address.
    QString Chart = {};
    std::vector<std::pair<QString, QString>> Comments = {};
    /// Names the file defines, with their expressions ("$Data.$B$1", "0.5"); relative
    /// references in them count from this sheet's A1.
    std::vector<std::pair<QString, QString>> Names = {};
    /// Conditional formats by range, each the formula that shows the cells in style "Good";
    /// validity lists by range, each the formula of its list ("$Lists.$A$1:$A$3").
    std::vector<std::pair<QString, QString>> Conditions = {};
    std::vector<std::pair<QString, QString>> Lists = {};
    /// Hidden in its file.
    bool Hidden = false;
};

/// A cell style the document defines, or changes when it has one of that name ("Default"): its
/// name, background colour (0xRRGGBB; none when negative) and font.
struct CellStyleSpec {
    QString Name;
    int BackColor = -1;
    QString FontName = {};
};

/// Writes an .ods file (an .xlsx or flat .fods one when the path says so); with a password, an
/// encrypted one.
/// Formulas are calculated before the file is written.
/// `dates1904` counts its dates from 1904-01-01, as some workbooks do.
void WriteSpreadsheet(const QString& path, const std::vector<SheetSpec>& sheets,
                      const QString& password = {},
                      const std::vector<CellStyleSpec>& cellStyles = {}, bool dates1904 = false);

/// Opens a document without a window; throws RunTimeError when it cannot.
css::uno::Reference<css::lang::XComponent> OpenDocument(const QString& path);
void CloseDocument(const css::uno::Reference<css::uno::XInterface>& document);

/// The URLs of the documents open in the test suite (new ones have none: "").
QStringList OpenDocumentUrls();
/// The URLs of the suite's recent documents.
QStringList RecentDocuments(UnoSession& session);

/// Closes the documents of the test suite that were never saved, as a user closes a window.
void CloseNewDocuments();

/// Writes the first half of a file to another, as a damaged download would leave it.
void WriteTruncatedCopy(const QString& from, const QString& to);

}  // namespace tessaly::test
