// The whole program as a user meets it: the real tessaly executable in a real window under a
// virtual display, driven with xdotool (clicks at the buttons' places, keys into its boxes and
// its file dialog), joining with the real LibreOffice it starts; the stacked result is then
// read from that LibreOffice.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>
#include <algorithm>
#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/container/XEnumeration.hpp>
#include <com/sun/star/container/XEnumerationAccess.hpp>
#include <com/sun/star/frame/XComponentLoader.hpp>
#include <com/sun/star/frame/XDesktop.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/lang/XMultiComponentFactory.hpp>
#include <com/sun/star/sheet/XSpreadsheetDocument.hpp>
#include <com/sun/star/util/XCloseable.hpp>
#include <csignal>
#include <functional>

#include "tests/support/Processes.h"
#include "tests/support/QtPrinting.h"
#include "tests/support/SheetReader.h"
#include "uno/UnoSession.h"
#include "uno/UnoStrings.h"

using namespace css;
using namespace tessaly;

namespace {

const QString Program = QStringLiteral(TESSALY_PROGRAM);
const QString Artefacts = QStringLiteral(TESSALY_TEST_ARTEFACTS);
const QString Examples = QStringLiteral(TESSALY_EXAMPLES);

// Every wait has an end, so that a fault fails the test instead of holding it up.
constexpr int WindowSeconds = 90;  // the first start of LibreOffice with a new profile is slow
constexpr int BoxSeconds = 30;
constexpr int JoinSeconds = 120;

// The places of the controls in the window (see Form1's layout), at their centres.
const QPoint AddCalcFiles(136, 196);
const QPoint LoadSamples(400, 230);
const QPoint StartJoining(268, 264);

bool WaitFor(const std::function<bool()>& done, int seconds) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > seconds * 1000LL) return false;
        QThread::msleep(200);
    }
    return true;
}

// Runs xdotool with the given arguments and gives its output lines.
QStringList Xdotool(const QStringList& arguments) {
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"), arguments);
    if (!xdotool.waitForFinished(20000)) {
        xdotool.kill();
        xdotool.waitForFinished(5000);
        ADD_FAILURE() << "xdotool did not finish: " << arguments;
        return {};
    }
    return QString::fromUtf8(xdotool.readAllStandardOutput())
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Keys typed into the window that has the keyboard.
void Keys(const QStringList& keys) { Xdotool(QStringList{"key", "--clearmodifiers"} + keys); }

void Type(const QString& text) { Xdotool({"type", "--delay", "10", text}); }

void SaveScreen(const QString& name) {
    QDir().mkpath(Artefacts);
    if (QScreen* screen = QGuiApplication::primaryScreen())
        screen->grabWindow(0).save(Artefacts + "/" + name);
}

// The pipe of the LibreOffice that tessaly starts: TESSALY_PIPE when given, as the program reads
// it, so that the test keeps off a LibreOffice already on the user's pipe; else the user's pipe.
QString SuitePipeName() {
    const QString given = qEnvironmentVariable("TESSALY_PIPE");
    return given.isEmpty() ? UserSuitePipeName() : given;
}

// The processes of a LibreOffice that accepts on `pipe` and runs with HOME set to `home`.
QList<int> SuiteProcesses(const QString& pipe, const QString& home) {
    const QByteArray accept = QStringLiteral("--accept=pipe,name=%1;").arg(pipe).toUtf8();
    const QByteArray homeEntry = QStringLiteral("HOME=%1").arg(home).toUtf8();
    return test::FindProcesses([&](const test::ProcessInfo& process) {
        return std::any_of(
                   process.Arguments.begin(), process.Arguments.end(),
                   [&](const QByteArray& argument) { return argument.startsWith(accept); }) &&
               process.Environment.contains(homeEntry);
    });
}

uno::Sequence<beans::PropertyValue> Hidden() {
    uno::Sequence<beans::PropertyValue> arguments(1);
    arguments.getArray()[0].Name = "Hidden";
    arguments.getArray()[0].Value <<= true;
    return arguments;
}

uno::Reference<frame::XDesktop> DesktopOf(const uno::Reference<uno::XComponentContext>& context) {
    return uno::Reference<frame::XDesktop>(context->getServiceManager()->createInstanceWithContext(
                                               "com.sun.star.frame.Desktop", context),
                                           uno::UNO_QUERY_THROW);
}

// Stacked blocks, every row filled up to the widest with empty cells, as the joined sheet holds
// them.
std::vector<QStringList> Stacked(const std::vector<std::vector<QStringList>>& blocks) {
    std::vector<QStringList> rows;
    qsizetype width = 0;
    for (const auto& block : blocks) {
        for (const QStringList& row : block) {
            rows.push_back(row);
            width = std::max(width, row.size());
        }
    }
    for (QStringList& row : rows) {
        while (row.size() < width) row << QString();
    }
    return rows;
}

class EndToEnd : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(home_.isValid());
        // Runs of this test and of the screenshot script on the same pipe take turns.
        lock_ = ::open(QFile::encodeName(QDir::tempPath() +
                                         QStringLiteral("/tessaly-window-%1.lock").arg(pipe_)),
                       O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_GE(lock_, 0);
        ASSERT_TRUE(WaitFor([this] { return ::flock(lock_, LOCK_EX | LOCK_NB) == 0; }, 60))
            << "another run of the window holds the lock";
        // Only a LibreOffice started by this test may be ended by it.
        ASSERT_FALSE(UnoSession(Reach()).Answers())
            << "a LibreOffice already answers on the pipe " << pipe_ << "; close it and run again";
    }

    void TearDown() override {
        if (tessaly_.state() != QProcess::NotRunning) {
            tessaly_.kill();
            tessaly_.waitForFinished(10000);
        }
        // The suite tessaly started for the "user": its documents closed unsaved, then ended.
        try {
            UnoSession suite(Reach());
            if (suite.Answers()) {
                const auto desktop = DesktopOf(suite.Context());
                const auto documents = desktop->getComponents()->createEnumeration();
                std::vector<uno::Reference<util::XCloseable>> open;
                while (documents->hasMoreElements()) {
                    open.emplace_back(documents->nextElement(), uno::UNO_QUERY);
                }
                // Closed through the API: no question about saving.
                for (const auto& document : open) {
                    if (document.is()) document->close(true);
                }
                desktop->terminate();
            }
        } catch (const uno::Exception&) {
            // The bridge goes away with the suite.
        }
        const bool ended =
            WaitFor([this] { return SuiteProcesses(pipe_, home_.path()).isEmpty(); }, 20);
        for (const int pid : SuiteProcesses(pipe_, home_.path())) ::kill(pid, SIGKILL);
        EXPECT_TRUE(ended) << "LibreOffice did not end when asked";
        if (lock_ >= 0) ::close(lock_);
    }

    SuiteSettings Reach() const {
        SuiteSettings reach;
        reach.SuiteMode = SuiteSettings::Mode::UserSuite;
        reach.PipeName = pipe_;
        return reach;
    }

    // Starts tessaly with a home of its own, so that its settings and LibreOffice's profile
    // start fresh and the user's stay untouched, with `arguments` in `folder`; gives its window.
    QString StartTessaly(const QStringList& arguments = {}, const QString& folder = {}) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("HOME", home_.path());
        environment.insert("XDG_CONFIG_HOME", home_.path() + "/.config");
        environment.insert("XDG_CACHE_HOME", home_.path() + "/.cache");
        environment.insert("XDG_DATA_HOME", home_.path() + "/.local/share");
        environment.remove("QT_QPA_PLATFORM");
        environment.insert("TESSALY_PIPE", pipe_);
        // Its own channel for later starts, so that it never hands its files to a window the
        // user has open.
        environment.insert("XDG_RUNTIME_DIR", home_.path());
        tessaly_.setProcessEnvironment(environment);
        tessaly_.setProcessChannelMode(QProcess::ForwardedChannels);
        // Ends with this test, also when the test is killed.
        tessaly_.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
        tessaly_.setWorkingDirectory(folder);
        tessaly_.start(Program, arguments);
        if (!tessaly_.waitForStarted(10000)) return {};
        WaitFor(
            [&] {
                window_ = Windows("^Tessaly$").value(0);
                return !window_.isEmpty() || tessaly_.state() == QProcess::NotRunning;
            },
            WindowSeconds);
        return window_;
    }

    // The windows tessaly shows now, all or those whose title matches `name`.
    QStringList Windows(const QString& name = {}) {
        QStringList arguments = {"search", "--all", "--onlyvisible", "--pid",
                                 QString::number(tessaly_.processId())};
        if (!name.isEmpty()) arguments << "--name" << name;
        return Xdotool(arguments);
    }

    // A window of tessaly's other than its main window, whose title matches `name`.
    QString WaitForWindow(const QString& name, int seconds) {
        QString found;
        WaitFor(
            [&] {
                for (const QString& id : Windows(name)) {
                    if (id != window_) found = id;
                }
                return !found.isEmpty();
            },
            seconds);
        return found;
    }

    // Waits until the main window is the only one left: a box or dialog that closed can leave a
    // pop-up behind (the file dialog's name completion), which would take the next click. One
    // that stays is closed with Escape.
    bool Settle() {
        const auto alone = [this] { return Windows() == QStringList{window_}; };
        if (WaitFor(alone, 5)) return true;
        Keys({"Escape"});
        return WaitFor(alone, BoxSeconds);
    }

    // Clicks a button of the main window.
    void Click(QPoint place) {
        Xdotool({"mousemove", "--window", window_, QString::number(place.x()),
                 QString::number(place.y()), "click", "1"});
    }

    // Clicks a button that opens a window titled `name`, again when the click went astray, as a
    // user would; gives that window.
    QString ClickFor(QPoint place, const QString& name) {
        QString opened;
        for (int attempt = 0; attempt < 3 && opened.isEmpty(); ++attempt) {
            Click(place);
            opened = WaitForWindow(name, 10);
        }
        return opened;
    }

    // Starts the join of the list in the window and checks the joined document in the
    // LibreOffice tessaly started: every sheet of `inputs`, in their order, one block below
    // the other. The screen is saved when the join ends, as `pictures`-done.png.
    void ExpectJoined(const QStringList& inputs, const QString& pictures) {
        Click(StartJoining);
        const QString done = WaitForWindow("^Tessaly$", JoinSeconds);
        SaveScreen(pictures + "-done.png");
        ASSERT_FALSE(done.isEmpty()) << "no box came at the end of the join";
        EXPECT_TRUE(Windows("^Application Error").isEmpty()) << "an error was reported";
        Xdotool({"windowfocus", done});
        Keys({"Return"});
        ASSERT_TRUE(Settle()) << "the box did not close on Return";
        ASSERT_EQ(tessaly_.state(), QProcess::Running);

        // The joined document is open, unsaved, in the LibreOffice tessaly started on its pipe.
        UnoSession suite(Reach());
        ASSERT_TRUE(suite.Answers()) << "nothing answers on " << pipe_;
        const auto desktop = DesktopOf(suite.Context());
        std::vector<uno::Reference<uno::XInterface>> spreadsheets;
        const auto documents = desktop->getComponents()->createEnumeration();
        while (documents->hasMoreElements()) {
            const uno::Reference<sheet::XSpreadsheetDocument> document(documents->nextElement(),
                                                                       uno::UNO_QUERY);
            if (document.is()) spreadsheets.emplace_back(document, uno::UNO_QUERY);
        }
        ASSERT_EQ(spreadsheets.size(), 1u) << "only the joined document stays open";
        const uno::Reference<uno::XInterface> joined = spreadsheets[0];
        EXPECT_TRUE(uno::Reference<frame::XModel>(joined, uno::UNO_QUERY_THROW)->getURL().isEmpty())
            << "the joined document is a new one";

        // Every sheet of every input, in the list's order, one block below the other. Compared
        // by value, since a formula's relative references change with the place it is pasted
        // to while what it computes does not.
        std::vector<std::vector<QStringList>> blocks;
        const uno::Reference<frame::XComponentLoader> loader(desktop, uno::UNO_QUERY_THROW);
        for (const QString& path : inputs) {
            const auto input = loader->loadComponentFromURL(
                ToOUString(QString::fromLatin1(QUrl::fromLocalFile(path).toEncoded())), "_blank", 0,
                Hidden());
            ASSERT_TRUE(input.is()) << path;
            for (int i = 0; i < test::SheetCount(input); ++i) {
                blocks.push_back(test::SheetContents(input, i, test::CellText::Value));
            }
            uno::Reference<util::XCloseable>(input, uno::UNO_QUERY_THROW)->close(true);
        }
        const auto expected = Stacked(blocks);
        ASSERT_GT(expected.size(), std::size_t(inputs.size()));
        EXPECT_EQ(test::SheetContents(joined, 0, test::CellText::Value), expected);
    }

    QTemporaryDir home_;
    const QString pipe_ = SuitePipeName();
    QProcess tessaly_;
    QString window_;
    int lock_ = -1;
};

TEST_F(EndToEnd, JoinsTheSamplesAndAnAddedFileIntoOneSheetOfTheUsersLibreOffice) {
    // The samples beside the program, in the order the first start records them.
    const QDir samples(QFileInfo(Program).dir().filePath("Samples"));
    QStringList inputs;
    for (const QString& name :
         samples.entryList({"*.ods"}, QDir::Files, QDir::Name | QDir::IgnoreCase)) {
        inputs << samples.filePath(name);
    }
    ASSERT_FALSE(inputs.isEmpty()) << "no sample files in " << samples.path();
    const QString example = QDir(Examples).filePath("01-january-sales.ods");
    inputs << example;

    ASSERT_FALSE(StartTessaly().isEmpty()) << "the Tessaly window did not show";

    // "Load Sample/Example Files" appends the samples, then asks whether to open their folder: No.
    const QString question = ClickFor(LoadSamples, "^Tessaly$");
    ASSERT_FALSE(question.isEmpty()) << "no question after loading the samples";
    Xdotool({"windowfocus", question});
    Keys({"Escape"});
    ASSERT_TRUE(Settle()) << "the question did not close on Escape";

    // "Add Calc File(s)": a full path typed into the file dialog's name field.
    const QString dialog = ClickFor(AddCalcFiles, "^Add File");
    ASSERT_FALSE(dialog.isEmpty()) << "the file dialog did not open";
    Xdotool({"windowfocus", dialog});
    Type(example);
    Keys({"Return"});
    ASSERT_TRUE(Settle()) << "the file dialog did not take " << example;
    SaveScreen("e2e-list.png");

    ExpectJoined(inputs, "e2e");
}

TEST_F(EndToEnd, OpenedWithFilesStartsWithThemInItsListAndJoinsThem) {
    // As the file manager's "Open with" starts it: a full path, and one relative to the folder
    // it starts in, out of their names' order, which the list keeps. Before them an option that
    // Qt takes for itself, whose value names a file that must stay out of the list.
    const QDir examples(Examples);
    const QStringList inputs = {examples.filePath("03-march-sales.ods"),
                                examples.filePath("01-january-sales.ods")};
    const QStringList arguments = {"-qwindowicon", "02-february-sales.ods", inputs[0],
                                   "01-january-sales.ods"};
    ASSERT_FALSE(StartTessaly(arguments, examples.path()).isEmpty())
        << "the Tessaly window did not show";
    ASSERT_TRUE(Settle()) << "a box showed at the start";
    SaveScreen("e2e-opened-with-list.png");
    ExpectJoined(inputs, "e2e-opened-with");
}

}  // namespace

int main(int argc, char** argv) {
    // For screen pictures only; the window under test is tessaly's own.
    QGuiApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
