#pragma once

#include "base/MessageBoxes.h"
#include "filelist/AddFilesDialog.h"
#include "scan/FolderCommand.h"
#include "startup/StartUp.h"

class QWidget;

namespace tessaly {

/// The program's boxes, file dialog and shell calls as the desktop shows them.
class QtDialogs : public MessageBoxes,
                  public OpenFilesDialog,
                  public Shell,
                  public InputBox,
                  public FolderChooser {
public:
    /// Boxes are owned by the window once it exists.
    void SetOwner(QWidget* owner) { owner_ = owner; }

    void Notice(const QString& text) override;
    bool AskYesNo(const QString& text) override;
    QStringList GetOpenFileNames(const QString& title, const QString& filter,
                                 const QString& folder) override;
    void OpenUrl(const QUrl& url) override;
    QString Ask(const QString& prompt, const QString& title, const QString& defaultText) override;
    QString ChooseFolder(const QString& instruction, const QString& initialFolder) override;

private:
    QWidget* owner_ = nullptr;
};

}  // namespace tessaly
