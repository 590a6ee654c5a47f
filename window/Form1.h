#pragma once

#include <QCursor>
#include <QWidget>
#include <cstdlib>
#include <functional>
#include <memory>

#include "base/ErrorReport.h"
#include "base/MessageBoxes.h"
#include "base/MousePointer.h"
#include "base/Settings.h"
#include "engine/JoinRun.h"
#include "engine/JoinWindow.h"
#include "filelist/AddFilesDialog.h"
#include "filelist/ListDrag.h"
#include "scan/FolderCommand.h"
#include "scan/RealFileSystem.h"
#include "startup/PresenceCheck.h"
#include "startup/StartUp.h"

class QProgressBar;
class QAbstractButton;

namespace tessaly {

class ListView1;
class ListCommands;

/// What the main window works with, passed in so that tests can answer its boxes and
/// dialogs and give it a suite of their own.
struct Form1Services {
    MessageBoxes& Boxes;
    OpenFilesDialog& FileDialog;
    ErrorReport& Report;
    Shell& Desktop;
    InputBox& Input;
    FolderChooser& Chooser;
    SettingsStore& Settings;
    OfficeSuite& Suite;
    /// Whether the office suite can be reached (it may be started for that), and if not, why.
    std::function<SuitePresence()> SuiteReachable;
    /// The one-in-a-hundred draw of the start-up, a number from 0 up to 1.
    std::function<double()> Draw;
    /// Runs as the program ends when the window closes; may be empty.
    std::function<void()> BeforeExit = {};
    /// Ends the program; a test that watches the end gives its own.
    std::function<void()> Exit = [] { std::_Exit(0); };
};

/// The main window: the input list, the seven command buttons and the progress bar.
class Form1 : public QWidget,
              public JoinWindow,
              public PointerState,
              public StartUpWindow,
              public ListDragWindow {
    Q_OBJECT
public:
    explicit Form1(Form1Services services);
    ~Form1() override;

    /// The start-up sequence; false when the program must end without showing the window.
    bool Form_Load();
    /// The files the program was started with ("Open with" in the file manager), or that a
    /// later start handed over, as full paths, go into the list as a drop of them would; those
    /// that are not there are named in one box.
    void OpenGivenFiles(const QStringList& paths);

    // The user's commands.
    void PushButton1_Click();
    void PushButton2_Click();
    void PushButton3_Click();
    void PushButton4_Click();
    void PushButton5_Click();
    void PushButton6_Click();
    void PushButton7_Click();
    /// The join options, from the window's context menu: what becomes of the joined rows.
    void JoinOptions_Click();
    void ListView1_DblClick();
    void ListView1_KeyDown();
    void ListView1_OLEDragDrop(const QStringList& paths);
    void Form_MouseMove();
    void PushButton_MouseMove();
    void Form_Unload();

    ListView1& List() { return *listView1_; }
    QAbstractButton* Button(int number) const;
    QProgressBar* ProgressBar() const { return progressBar1_; }
    const QString& ApplicationTitleText() const { return applicationTitle_; }

    // JoinWindow
    int ListCount() override;
    QString ListText(int position) override;
    void SetProgressValue(int value) override;
    void SetProgressText(const QString& text) override;
    void ShowNotice(const QString& text) override;
    void Yield() override;

    // PointerState and PointerSetter
    MousePointer Pointer() const override { return pointer_; }
    void SetMousePointer(MousePointer pointer) override;

    // ProgramLocation
    QString ProgramFolder() const override;

    // StartUpWindow
    void SetBackgroundToButtonFace() override;
    void ApplySkin(const QString& path) override;
    void LoadCustomPointer(const QString& path) override;
    void SetCaption(const QString& caption) override;
    void SetApplicationIcon() override;
    void SetApplicationTitle(const QString& title) override;
    void AddListColumn(const QString& header) override;
    void SetListColumnWidth(int twips) override;

    // ListDragWindow
    int ListEntryAt(const QPoint& point) const override;
    QPoint CursorScreenPosition() const override;
    void SetListPointerPicture(const QString& path) override;
    void SetListArrowPointer() override;

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SetUpWindow();
    /// While a join runs, the list and the commands that change it take no input: the run
    /// joins the list as it stood when it started.
    void LockListCommands(bool locked);
    /// Makes a command button; "Move Up" and "Move Down" show their arrows.
    QAbstractButton* MakeButton(int number, const QString& text, bool withPicture);
    void MakeControls();
    void Layout();
    /// What "Start Joining" tells while the pointer rests on it: what it does, where to set the
    /// join options and, `withOptions`, which are set now.
    QString StartJoiningTip(bool withOptions);
    /// The buttons and the list's gestures reach their commands.
    void ConnectCommands();
    /// Pressing, moving and releasing over the list reorder it.
    void ConnectListDrag();

    Form1Services services_;
    ListView1* listView1_;
    QAbstractButton* pushButtons_[8] = {};
    QProgressBar* progressBar1_;
    MousePointer pointer_ = MousePointer::Default;
    QCursor customCursor_{Qt::PointingHandCursor};
    QString applicationTitle_;
    JoinRun joinRun_;
    // The join options of the run going on, read as it started; the run reads them as it ends.
    ShapingOptions runShaping_;
    std::unique_ptr<ListCommands> listCommands_;
    std::unique_ptr<ListDrag> listDrag_;
    RealFileSystem files_;
    // The window was closed during a join and the user chose to stop it: the program ends as
    // soon as the join has.
    bool closeAfterJoin_ = false;
    bool askingToStop_ = false;
    ScanContext scan_;
};

/// Pixels for a length in twips, at 15 twips to the pixel.
int TwipsToPixels(int twips);

}  // namespace tessaly
