/*
 * Defines the program's main window: a file list, seven numbered buttons and a progress bar, all
 * sized in twips and converted to pixels. The constructor builds the controls, lays them out and
 * wires each button and list callback to its handler, in that order. Starting a join locks the
 * list commands until the run returns, and a close request during the join asks first, then lets
 * the join stop and end the program. The window also carries out the start-up sequence's requests
 * (skin, pointers, caption, list column) and the join's progress reports. Throughout a long run it
 * keeps the window responsive by processing events.
 */
#include "window/Form1.h"

#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QtEndian>
#include <cstdlib>
#include <iterator>
#include <utility>

#include "base/ProgressText.h"
#include "base/ReportLocations.h"
#include "base/RunTimeError.h"
#include "engine/JoinOutcome.h"
#include "engine/StoredShaping.h"
#include "filelist/AddFilesDialog.h"
#include "filelist/ListCommands.h"
#include "filelist/ShellDrop.h"
#include "startup/PresenceCheck.h"
#include "startup/SampleFiles.h"
#include "window/JoinOptionsDialog.h"
#include "window/ListView1.h"
#include "window/PictureButton.h"
#include "window/Pictures.h"

namespace tessaly {

// Uses 15 twips per pixel, which is 1440 twips per inch at 96 pixels per inch. For example, 8040
// twips becomes 536 pixels and 4800 becomes 320.
int TwipsToPixels(int twips) { return qRound(twips / 15.0); }

namespace {

// Each part of the rectangle is rounded on its own. For example, 120, 120, 6840, 2535 becomes 8,
// 8, 456, 169.
QRect TwipsRect(int left, int top, int width, int height) {
    return QRect(TwipsToPixels(left), TwipsToPixels(top), TwipsToPixels(width),
                 TwipsToPixels(height));
}

// Every font made here is bold; only the size differs.
QFont Arial(double points) {
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(points);
    font.setBold(true);
    return font;
}

// A file that cannot be read as a picture throws, naming the path, instead of giving an empty
// cursor.
QPixmap LoadPicture(const QString& path) {
    const QPixmap picture(path);
    if (picture.isNull()) throw RunTimeError(QStringLiteral("Invalid picture: %1").arg(path));
    return picture;
}

// The window's colours, whatever the desktop's theme: a dark theme's light text would be lost on
// the white faces the window keeps. Dark text on white, as in the default theme.
QPalette WindowColours() {
    QPalette colours;
    const QColor text(Qt::black);
    const QColor face(Qt::white);
    const QColor greyText(0x6d, 0x6d, 0x6d);  // still readable on white, when disabled
    // Active and Inactive get the same colours, so the window looks the same with or without
    // focus.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        colours.setColor(group, QPalette::WindowText, text);
        colours.setColor(group, QPalette::ButtonText, text);
        colours.setColor(group, QPalette::Text, text);
        colours.setColor(group, QPalette::PlaceholderText, greyText);
        colours.setColor(group, QPalette::HighlightedText, face);
        colours.setColor(group, QPalette::Highlight, QColor(0x30, 0x8c, 0xc6));
    }
    for (const QPalette::ColorRole role :
         {QPalette::WindowText, QPalette::ButtonText, QPalette::Text}) {
        colours.setColor(QPalette::Disabled, role, greyText);
    }
    // A selected entry in a disabled list stays visible as grey, with white text on it.
    colours.setColor(QPalette::Disabled, QPalette::Highlight, QColor(0x91, 0x91, 0x91));
    colours.setColor(QPalette::Disabled, QPalette::HighlightedText, face);
    // Background roles are set for all three groups, Disabled included, so nothing turns dark
    // while the list is locked during a join.
    for (const QPalette::ColorGroup group :
         {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        colours.setColor(group, QPalette::Window, face);
        colours.setColor(group, QPalette::Button, face);
        colours.setColor(group, QPalette::Base, face);
        colours.setColor(group, QPalette::AlternateBase, QColor(0xf5, 0xf5, 0xf5));
        colours.setColor(group, QPalette::ToolTipBase, QColor(0xff, 0xff, 0xdc));
        colours.setColor(group, QPalette::ToolTipText, text);
        colours.setColor(group, QPalette::Light, face);
        colours.setColor(group, QPalette::Midlight, QColor(0xe3, 0xe3, 0xe3));
        colours.setColor(group, QPalette::Mid, QColor(0xa0, 0xa0, 0xa0));
        colours.setColor(group, QPalette::Dark, QColor(0x80, 0x80, 0x80));
        colours.setColor(group, QPalette::Shadow, QColor(0x40, 0x40, 0x40));
    }
    return colours;
}

// Lets the window system repaint and handle input while a long command runs.
void LetTheWindowRun() { QCoreApplication::processEvents(); }

// A cursor file keeps its hot spot in its directory entry, which a plain picture load drops.
QPoint CursorHotSpot(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {-1, -1};
    // A cursor file opens with a 6-byte header followed by 16-byte directory entries, so 22 bytes
    // cover the header and the first entry. Offset 2 holds the type, which is 2 for a cursor; in
    // the first entry, offsets 10 and 12 hold the hot spot's x and y.
    const QByteArray head = file.read(22);
    // An unreadable file, a short file or an icon gives (-1, -1), and QCursor then places the hot
    // spot at the picture's centre.
    if (head.size() < 22 || qFromLittleEndian<quint16>(head.constData() + 2) != 2) return {-1, -1};
    return {qFromLittleEndian<quint16>(head.constData() + 10),
            qFromLittleEndian<quint16>(head.constData() + 12)};
}

}  // namespace

// joinRun_ and scan_ take references into services_, so services_ must be declared before them:
// members are initialised in declaration order, whatever the order of this list.
Form1::Form1(Form1Services services)
    : services_(std::move(services)),
      joinRun_(services_.Suite, *this, services_.Report, JoinOptions{.HiddenInputs = true}),
      scan_{files_, services_.Report, LetTheWindowRun} {
    // MakeControls must come first: Layout and both Connect steps use listView1_, pushButtons_ and
    // progressBar1_, which it creates.
    SetUpWindow();
    MakeControls();
    Layout();
    ConnectCommands();
    ConnectListDrag();
}

Form1::~Form1() = default;

void Form1::SetUpWindow() {
    // The window is fixed at 536 by 320 pixels. Its flags offer minimise and close but no
    // maximise.
    setFixedSize(TwipsToPixels(8040), TwipsToPixels(4800));
    setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setAutoFillBackground(true);
    // The list, the buttons and the bar take their colours from the window.
    setPalette(WindowColours());
    setFont(Arial(9));
    setMouseTracking(true);
}

// number is both the slot in pushButtons_ (1 to 7; slot 0 is never filled) and the key that
// ConnectCommands, Layout and Button use. Only the picture buttons get an arrow; MoveArrow is told
// whether this is button 3.
QAbstractButton* Form1::MakeButton(int number, const QString& text, bool withPicture) {
    QAbstractButton* button = nullptr;
    if (withPicture) {
        button = new PictureButton(MoveArrow(number == 3), this);
    } else {
        button = new CommandButton(this);
    }
    button->setText(text);
    button->setFont(Arial(11.25));
    button->setAutoFillBackground(true);
    // The hand pointer shows while the pointer is over a button.
    button->setMouseTracking(true);
    // The form filters every button's events, which drives the Start Joining tip, the custom
    // pointer and Return/Enter handling in eventFilter.
    button->installEventFilter(this);
    pushButtons_[number] = button;
    return button;
}

void Form1::MakeControls() {
    listView1_ = new ListView1(this);
    listView1_->setFont(Arial(9));
    listView1_->setToolTip(
        QStringLiteral("Drag and drop files here. Double-click item to remove it. Move | line to "
                       "right and out of window to "
                       "reveal full names."));

    // Made, and reached with the Tab key, in this order.
    QWidget* const tabOrder[] = {
        listView1_,
        MakeButton(3, QStringLiteral("Move Up"), true),
        MakeButton(5, QStringLiteral("Move Down"), true),
        progressBar1_ = new QProgressBar(this),
        MakeButton(1, QStringLiteral("Add Calc File(s)"), false),
        MakeButton(4, QStringLiteral("Add All File(s) In Folder"), false),
        MakeButton(2, QStringLiteral("Start Joining"), false),
        MakeButton(6, QStringLiteral("Clear List"), false),
        MakeButton(7, QStringLiteral("Load Sample/Example Files"), false),
    };
    // Each widget is chained to the one before it, so Tab follows the array from the list to the
    // last button.
    for (std::size_t i = 1; i < std::size(tabOrder); ++i) {
        QWidget::setTabOrder(tabOrder[i - 1], tabOrder[i]);
    }

    // Shown whatever the options; as the pointer rests on the button, they are told too.
    pushButtons_[2]->setToolTip(StartJoiningTip(false));

    progressBar1_->setRange(0, 100);
    progressBar1_->setValue(0);
    progressBar1_->setTextVisible(true);
    progressBar1_->setAlignment(Qt::AlignCenter);
    // The bar starts at 0 and shows the idle text; SetProgressValue and SetProgressText change
    // both during a join.
    progressBar1_->setFormat(IdleProgressText);
}

void Form1::ConnectCommands() {
    listCommands_ = std::make_unique<ListCommands>(*listView1_, *this, services_.Report);
    // Maps each button number to its handler; the numbers must match those given to MakeButton.
    const std::pair<int, void (Form1::*)()> commands[] = {
        {1, &Form1::PushButton1_Click}, {2, &Form1::PushButton2_Click},
        {3, &Form1::PushButton3_Click}, {4, &Form1::PushButton4_Click},
        {5, &Form1::PushButton5_Click}, {6, &Form1::PushButton6_Click},
        {7, &Form1::PushButton7_Click},
    };
    for (const auto& [number, command] : commands) {
        connect(pushButtons_[number], &QAbstractButton::clicked, this, command);
    }
    listView1_->OnDeleteKey = [this] { ListView1_KeyDown(); };
    listView1_->OnDoubleClick = [this] { ListView1_DblClick(); };
    listView1_->OnDropFiles = [this](const QStringList& paths) { ListView1_OLEDragDrop(paths); };
}

void Form1::ConnectListDrag() {
    listDrag_ = std::make_unique<ListDrag>(*listView1_, *this, *this, services_.Report);
    listView1_->OnItemPressed = [this](int position) { listDrag_->ListView1_ItemClick(position); };
    listView1_->OnMousePress = [this](QMouseEvent* e) {
        // Event positions arrive as floating-point values and are rounded to whole pixels for the
        // drag handler.
        listDrag_->ListView1_MouseDown(e->button(), e->modifiers(), e->position().toPoint());
    };
    // The list's own move handler also puts the window's pointer back to the arrow.
    listView1_->OnMouseMove = [this](QMouseEvent* e) {
        listDrag_->ListView1_MouseMove(e->buttons(), e->modifiers(), e->position().toPoint());
    };
    listView1_->OnMouseRelease = [this](QMouseEvent* e) {
        listDrag_->ListView1_MouseUp(e->button(), e->modifiers(), e->position().toPoint());
    };
    listView1_->OnPointerLeft = [this] { listDrag_->PointerLeftList(); };
}

void Form1::Layout() {
    // Geometry is given in twips and converted by TwipsRect, so the list sits at pixel (8, 8) and
    // measures 456 by 169.
    listView1_->setGeometry(TwipsRect(120, 120, 6840, 2535));
    pushButtons_[3]->setGeometry(TwipsRect(7065, 120, 855, 1200));
    pushButtons_[5]->setGeometry(TwipsRect(7065, 1440, 855, 1200));
    progressBar1_->setGeometry(TwipsRect(120, 4280, 7800, 405));
    pushButtons_[1]->setGeometry(TwipsRect(120, 2740, 3840, 405));
    pushButtons_[4]->setGeometry(TwipsRect(4080, 2740, 3840, 405));
    pushButtons_[2]->setGeometry(TwipsRect(120, 3760, 7800, 405));
    pushButtons_[6]->setGeometry(TwipsRect(120, 3250, 3840, 405));
    pushButtons_[7]->setGeometry(TwipsRect(4080, 3250, 3840, 405));
}

// Returns null for any number outside 1 to 7, so callers never index past the seven buttons.
QAbstractButton* Form1::Button(int number) const {
    return number >= 1 && number <= 7 ? pushButtons_[number] : nullptr;
}

// The office check is passed as a function, so it runs only when and if the start-up sequence
// calls it; the sequence's result is returned as is.
bool Form1::Form_Load() {
    return RunStartUpSequence(
        *this, services_.Report, services_.Desktop, services_.Draw,
        [this] {
            return CheckOfficeInstalled(services_.SuiteReachable, services_.Boxes,
                                        services_.Desktop);
        },
        SampleRecording{&services_.Settings, &files_, LetTheWindowRun});
}

// Existence is checked before the paths are added, but every path, missing ones included, is still
// passed on to the drop handler. Missing names are reported in native separators, one per line.
void Form1::OpenGivenFiles(const QStringList& paths) {
    QStringList missing;
    for (const QString& path : paths) {
        if (!QFileInfo::exists(path)) missing << QDir::toNativeSeparators(path);
    }
    ListView1_OLEDragDrop(paths);
    if (missing.isEmpty()) return;
    services_.Boxes.Notice(
        (missing.size() == 1
             ? QStringLiteral("This file was not found and was not added:\r\r")
             : QStringLiteral("These files were not found and were not added:\r\r")) +
        FirstNames(missing, 10, QStringLiteral("\r"), QStringLiteral("\r")));
}

void Form1::PushButton1_Click() {
    AddCalcFiles(*listView1_, services_.FileDialog, services_.Boxes, services_.Report,
                 PathStyle::Posix, &services_.Settings);
}

// Button 2 is left enabled, so a second click during a join reaches PushButton2_Click and is
// turned away there.
void Form1::LockListCommands(bool locked) {
    listView1_->setEnabled(!locked);
    for (const int number : {1, 3, 4, 5, 6, 7}) pushButtons_[number]->setEnabled(!locked);
}

// The join processes window events while it runs, so this handler can be entered again while a
// join is going; that second call only calls Run and returns.
void Form1::PushButton2_Click() {
    if (joinRun_.JoinRunning()) {
        joinRun_.Run();  // does nothing while one is going
        return;
    }
    // The options as stored now; a failure to read them is told, and the join goes on without.
    runShaping_ = {};
    GuardedSteps(services_.Report, Location::PushButton2Click).Step(102, [&] {
        runShaping_ = ReadStoredShaping(services_.Settings);
    });
    joinRun_.SetShaping(runShaping_.ShapesBlocks() ? &runShaping_ : nullptr);
    LockListCommands(true);
    // The guard's destructor unlocks the list and buttons even if Run throws.
    struct Unlock {
        Form1& form;
        ~Unlock() { form.LockListCommands(false); }
    } unlock{*this};
    // The joined document is the user's from here on; nothing of the run is kept.
    joinRun_.Run();
    // closeAfterJoin_ is set by closeEvent when the user chose to stop the join and close; the
    // program ends only after Run has returned.
    if (closeAfterJoin_) Form_Unload();
}

void Form1::PushButton3_Click() { listCommands_->MoveUp(); }
void Form1::PushButton4_Click() {
    AddAllFilesInFolder(FolderCommandParts{services_.Input, services_.Chooser, *listView1_, *this,
                                           services_.Settings, scan_, services_.Report,
                                           applicationTitle_, &services_.Boxes});
}
void Form1::PushButton5_Click() { listCommands_->MoveDown(); }
void Form1::PushButton6_Click() { listCommands_->ClearList(); }
void Form1::PushButton7_Click() {
    LoadSampleFilesCommand(*listView1_,
                           SampleFileParts{services_.Settings, services_.Boxes, services_.Desktop,
                                           services_.Report, ProgramFolder(), LetTheWindowRun});
}
// If the stored options cannot be read, stored keeps its defaults and the dialog opens with those.
// Options are saved only when the dialog is accepted.
void Form1::JoinOptions_Click() {
    GuardedSteps steps(services_.Report, Location::JoinOptionsClick);
    ShapingOptions stored;
    steps.Step(100, [&] { stored = ReadStoredShaping(services_.Settings); });
    JoinOptionsDialog dialog(stored, this);
    if (dialog.exec() != QDialog::Accepted) return;
    steps.Step(102, [&] { SaveStoredShaping(services_.Settings, dialog.Chosen()); });
}

// Builds the Start Joining tip. withOptions is false for the tip set at start-up and true when
// eventFilter refreshes it just before showing.
QString Form1::StartJoiningTip(bool withOptions) {
    QString options;
    try {
        if (withOptions) options = ShapingSummary(ReadStoredShaping(services_.Settings));
    } catch (...) {
        // Unreadable options are told when the join starts; the tip only leaves them out.
    }
    QString tip = QStringLiteral(
        "Joins the files of the list, in their order, into the first sheet of a new "
        "spreadsheet.\n");
    if (!options.isEmpty()) tip += QStringLiteral("Join options: %1.\n").arg(options);
    return tip + QStringLiteral(
                     "Right-click the list or any button for Join Options… (a header, title "
                     "rows to leave out, a Source column, …).");
}

void Form1::ListView1_DblClick() { listCommands_->RemoveSelected(Location::ListView1DblClick); }
void Form1::ListView1_KeyDown() { listCommands_->RemoveSelected(Location::ListView1KeyDown); }

// Folders among the dropped paths are scanned through scan_, which processes window events as it
// goes.
void Form1::ListView1_OLEDragDrop(const QStringList& paths) {
    ScanDropFolders folders(scan_);
    AddDroppedPaths(paths, *listView1_, folders, services_.Report);
}

// While Waiting() holds, the wait pointer is left in place.
void Form1::Form_MouseMove() {
    if (!Waiting()) SetMousePointer(MousePointer::Default);
}

void Form1::PushButton_MouseMove() {
    if (!Waiting()) SetMousePointer(MousePointer::Custom);
}

void Form1::Form_Unload() {
    // Ends the program at once: what is open in the suite stays.
    if (services_.BeforeExit) services_.BeforeExit();
    services_.Exit();
}

int Form1::ListCount() { return listView1_->Count(); }

QString Form1::ListText(int position) { return listView1_->TextAt(position); }

// For example, 150 shows as 100 and -5 as 0.
void Form1::SetProgressValue(int value) {
    // Whatever the value, the bar shows it within its range.
    progressBar1_->setValue(qBound(0, value, 100));
}

// For example, "50%" becomes "50%%", which the bar shows as "50%".
void Form1::SetProgressText(const QString& text) {
    // The bar's format treats "%" as the start of a placeholder.
    progressBar1_->setFormat(QString(text).replace(QLatin1Char('%'), QLatin1String("%%")));
}

// pointer_ records the last pointer chosen. Custom uses customCursor_, which is the default arrow
// until LoadCustomPointer has run.
void Form1::SetMousePointer(MousePointer pointer) {
    pointer_ = pointer;
    switch (pointer) {
        case MousePointer::Default:
            unsetCursor();
            break;
        case MousePointer::Wait:
            setCursor(Qt::WaitCursor);
            break;
        case MousePointer::Custom:
            setCursor(customCursor_);
            break;
    }
}

void Form1::ShowNotice(const QString& text) { services_.Boxes.Notice(text); }

void Form1::Yield() { LetTheWindowRun(); }

QString Form1::ProgramFolder() const { return QCoreApplication::applicationDirPath(); }

// Replaces only the window background, taking the application palette's button colour in place of
// the white set by WindowColours.
void Form1::SetBackgroundToButtonFace() {
    QPalette colours = palette();
    colours.setColor(QPalette::Window, QApplication::palette().color(QPalette::Button));
    setPalette(colours);
}

// The whole file is read as UTF-8 and applied as the window's style sheet. An unreadable file
// throws with its path and the reason.
void Form1::ApplySkin(const QString& path) {
    QFile skin(path);
    if (!skin.open(QIODevice::ReadOnly)) {
        throw RunTimeError(
            QStringLiteral("Could not read the skin %1: %2").arg(path, skin.errorString()));
    }
    setStyleSheet(QString::fromUtf8(skin.readAll()));
}

// The picture loader throws on a bad file. The hot spot comes from the cursor file's own header,
// or falls back to the picture's centre.
void Form1::LoadCustomPointer(const QString& path) {
    const QPixmap picture = LoadPicture(path);
    const QPoint hotSpot = CursorHotSpot(path);
    customCursor_ = QCursor(picture, hotSpot.x(), hotSpot.y());
}

void Form1::SetCaption(const QString& caption) { setWindowTitle(caption); }

void Form1::SetApplicationIcon() {
    setWindowIcon(ApplicationIcon());
    QApplication::setWindowIcon(ApplicationIcon());
}

// The title is also kept for the folder command, which receives it in PushButton4_Click.
void Form1::SetApplicationTitle(const QString& title) {
    applicationTitle_ = title;
    QGuiApplication::setApplicationDisplayName(title);
}

void Form1::AddListColumn(const QString& header) {
    listView1_->setHeaderLabels({header});
    listView1_->setHeaderHidden(false);
}

// The column width is given in twips and converted like every other measure of the window.
void Form1::SetListColumnWidth(int twips) { listView1_->setColumnWidth(0, TwipsToPixels(twips)); }

int Form1::ListEntryAt(const QPoint& point) const { return listView1_->EntryAt(point); }

QPoint Form1::CursorScreenPosition() const { return QCursor::pos(); }

// No hot spot is given, so the list's pointer is centred on its picture.
void Form1::SetListPointerPicture(const QString& path) {
    const QPixmap picture = LoadPicture(path);
    listView1_->viewport()->setCursor(QCursor(picture));
}

void Form1::SetListArrowPointer() { listView1_->viewport()->unsetCursor(); }

void Form1::mouseMoveEvent(QMouseEvent* event) {
    // Moves over a control that does not take them come here too; only the background counts.
    if (childAt(event->position().toPoint()) == nullptr) Form_MouseMove();
    // The base handler still runs for every move, whether or not the pointer was changed.
    QWidget::mouseMoveEvent(event);
}

void Form1::closeEvent(QCloseEvent* event) {
    if (joinRun_.JoinRunning()) {
        // Ending here would leave a half joined document looking finished, calculating
        // nothing, and the file being read open: the join is stopped first, and ends the
        // program as it finishes.
        event->ignore();
        // One question at a time; once the answer is to stop, the join is on its way out.
        if (closeAfterJoin_ || askingToStop_) return;
        askingToStop_ = true;
        const bool stop = services_.Boxes.AskYesNo(
            QStringLiteral("A join is running. Stop it and close Tessaly? The joined document "
                           "keeps the files joined so far."));
        askingToStop_ = false;
        if (stop) {
            closeAfterJoin_ = true;
            joinRun_.RequestStop();
        }
        return;
    }
    // With no join running, the close is accepted and the program ends at once.
    event->accept();
    Form_Unload();
}

void Form1::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    // The chosen action, or null if the menu was dismissed, is compared with this one after exec
    // returns.
    QAction* const options = menu.addAction(QStringLiteral("Join &Options…"));
    // The join going on keeps the options it started with.
    options->setEnabled(!joinRun_.JoinRunning());
    if (menu.exec(event->globalPos()) == options) JoinOptions_Click();
}

bool Form1::eventFilter(QObject* watched, QEvent* event) {
    // The tip is rebuilt just before each showing, so it reflects options saved since the last
    // one.
    if (event->type() == QEvent::ToolTip && watched == pushButtons_[2]) {
        pushButtons_[2]->setToolTip(StartJoiningTip(true));
    }
    if (event->type() == QEvent::MouseMove) {
        // A move over any of the seven buttons switches to the custom pointer.
        for (int i = 1; i <= 7; ++i) {
            if (watched == pushButtons_[i]) PushButton_MouseMove();
        }
    }
    if (event->type() == QEvent::KeyPress) {
        // Return and Enter press the focused button, as Space does.
        const auto* key = static_cast<QKeyEvent*>(event);
        auto* const button = qobject_cast<QAbstractButton*>(watched);
        // The keypad modifier is masked off because the keypad's Enter key carries it. Auto-repeat
        // is excluded, so holding the key down clicks only once.
        if (button != nullptr && button->isEnabled() &&
            (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && !key->isAutoRepeat() &&
            (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
            button->click();
            // The key is consumed, so the button does not also see the press.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace tessaly
