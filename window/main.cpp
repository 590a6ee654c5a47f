#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QScreen>
#include <memory>

#include "base/Settings.h"
#include "startup/StartUp.h"
#include "startup/WindowChannel.h"
#include "uno/UnoOfficeSuite.h"
#include "uno/UnoSession.h"
#include "window/Form1.h"
#include "window/MessageBoxReport.h"
#include "window/QtDialogs.h"

using namespace tessaly;

int main(int argc, char* argv[]) {
    // An interrupt ends the program as it always did, but a suite we started that never
    // answered goes with it; one that answered is the user's and stays.
    TakeInterrupts([](int signal, int) { _exit(128 + signal); });
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("tessaly"));
    QApplication::setDesktopFileName(QStringLiteral("tessaly"));

    // One window: a start while Tessaly runs hands its files to the window that runs.
    WindowChannel channel;
    const QStringList given = GivenPaths(QCoreApplication::arguments(), QDir::currentPath());
    if (channel.HandOver(given)) return 0;

    // The user's own suite, so that the joined document opens in a window they can use.
    // TESSALY_PIPE, when set and not empty, names the pipe that suite is reached on (and started
    // with) instead of the user's usual one, so that a test keeps off a LibreOffice the user runs.
    SuiteSettings reach;
    reach.SuiteMode = SuiteSettings::Mode::UserSuite;
    const QString pipe = qEnvironmentVariable("TESSALY_PIPE");
    reach.PipeName = pipe.isEmpty() ? UserSuitePipeName() : pipe;
    const auto session = std::make_shared<UnoSession>(reach);
    UnoOfficeSuite suite(session);

    QtDialogs dialogs;
    MessageBoxReport report;
    IniSettingsStore settings;
    Form1 form(Form1Services{dialogs, dialogs, report, dialogs, dialogs, dialogs, settings, suite,
                             [&suite] { return suite.Reachable(); }, DrawFromTimeOfDay,
                             // A suite started only for us, and showing nothing, goes with us.
                             [session] { session->Shutdown(); }});
    if (!form.Form_Load()) return 0;

    dialogs.SetOwner(&form);
    report.SetOwner(&form);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        form.move(screen->availableGeometry().center() - form.rect().center());
    }
    // The files the file manager opens with us are in the list when the window first shows, as
    // a document is in its program's; a start without a window (no suite) reads none of them.
    form.OpenGivenFiles(given);
    form.show();
    channel.Listen([&form](const QStringList& paths) {
        form.OpenGivenFiles(paths);
        form.raise();
        form.activateWindow();
    });
    return QApplication::exec();
}
