#pragma once

#include <QString>
#include <QStringList>

#include "base/ErrorReport.h"
#include "base/MessageBoxes.h"
#include "base/Settings.h"
#include "filelist/FileListView.h"
#include "filelist/PathCleanup.h"

namespace tessaly {

/// The dialog in which the user picks files to open.
class OpenFilesDialog {
public:
    virtual ~OpenFilesDialog() = default;
    /// The chosen full paths in the dialog's order; empty when the user cancels. The dialog
    /// opens on `folder` when it is given and there.
    virtual QStringList GetOpenFileNames(const QString& title, const QString& filter,
                                         const QString& folder) = 0;
};

/// The title of the "Add Calc File(s)" dialog.
inline const QString AddFilesTitle =
    QStringLiteral("Add File(s) - Hold Ctrl to select multiple files");
/// Its filter, in Qt's syntax: the last parenthesised group of each filter holds the patterns,
/// the text before it is the description (shown alone with QFileDialog::HideNameFilterDetails).
/// Every type the suite joins comes first; the Calc filter and All Files stay as they were.
inline const QString AddFilesFilter = QStringLiteral(
    "Spreadsheets (*.ods;*.xlsx;*.xls;*.csv;…) (*.ods *.ots *.fods *.xlsx *.xlsm *.xltx *.xls "
    "*.xlt *.csv *.tsv *.tab *.txt *.sxc *.stc *.dif *.slk *.dbf *.numbers);;"
    "Calc Spreadsheets (*.ods;*.ots;*.sxc;*.stc) (*.ods *.ots *.sxc *.stc);;All Files (*.*) (*)");

/// The longest result text the command accepts.
constexpr int AddFilesResultLimit = 30000;
/// What the user is told when the chosen files' result text is longer.
inline const QString TooManyFilesText = QStringLiteral(
    "You've selected too many files to add.\r\rPlease try adding via the \"Add All\" button.");

/// The dialog's answer as one result text: a single path as it is; several as the folder of
/// the first, then each file name, separated by NUL characters; empty when cancelled.
QString AddFilesResultText(const QStringList& chosen, PathStyle style);

/// The "Add Calc File(s)" command (PushButton1): asks for files and appends them. With
/// `settings`, the dialog opens in the folder files were last added from, across runs.
void AddCalcFiles(FileListView& list, OpenFilesDialog& dialog, MessageBoxes& boxes,
                  ErrorReport& report, PathStyle style = PathStyle::Posix,
                  SettingsStore* settings = nullptr);

}  // namespace tessaly
