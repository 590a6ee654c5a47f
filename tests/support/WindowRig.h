#pragma once

#include <QStringList>
#include <QTemporaryDir>
#include <functional>

#include "base/Settings.h"
#include "filelist/AddFilesDialog.h"
#include "scan/FolderCommand.h"
#include "tests/support/FakeOfficeSuite.h"
#include "tests/support/Recorders.h"
#include "tests/support/RecordingBoxes.h"
#include "tests/support/RecordingShell.h"
#include "window/Form1.h"
#include "window/ListView1.h"

namespace tessaly::test {

/// The file dialog, giving the files the test chose.
class ChosenFiles : public OpenFilesDialog {
public:
    QStringList Files;
    QStringList GetOpenFileNames(const QString&, const QString&, const QString&) override {
        return Files;
    }
};

/// The input box and the folder browser, giving the test's answers.
class AnsweringInput : public InputBox, public FolderChooser {
public:
    QString Answer;
    QString Folder;
    QString Ask(const QString&, const QString&, const QString&) override { return Answer; }
    QString ChooseFolder(const QString&, const QString&) override { return Folder; }
};

/// The main window whose boxes and dialogs the test answers, with settings of its own, over a
/// fake suite unless given a real one.
struct WindowRig {
    explicit WindowRig(OfficeSuite* realSuite = nullptr) : suite(realSuite ? *realSuite : fake) {}

    QStringList log;
    FakeOfficeSuite fake{log};
    OfficeSuite& suite;
    RecordingBoxes boxes;
    ChosenFiles dialog;
    RecordingReport report;
    RecordingShell shell;
    AnsweringInput input;
    QTemporaryDir settingsFolder;
    IniSettingsStore settings{settingsFolder.path()};
    bool reachable = true;
    std::function<void()> beforeExit;
    /// The window ended the program (which goes on, for the test to look).
    bool exited = false;
    Form1 form{Form1Services{boxes, dialog, report, shell, input, input, settings, suite,
                             [this] {
                                 return SuitePresence{reachable
                                                          ? SuitePresence::State::Reachable
                                                          : SuitePresence::State::NotInstalled,
                                                      {}};
                             },
                             [] { return 0.5; },
                             [this] {
                                 if (beforeExit) beforeExit();
                             },
                             [this] { exited = true; }}};
};

/// The list's entries, in order.
inline QStringList Entries(const ListView1& list) {
    QStringList entries;
    for (int i = 1; i <= list.Count(); ++i) entries << list.TextAt(i);
    return entries;
}

}  // namespace tessaly::test
