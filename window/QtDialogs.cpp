/*
 * Shows the program's message boxes, text prompts, and file and folder choosers through Qt's
 * standard dialogs, and opens links through the desktop. Each dialog is parented to owner_, which
 * stays null until SetOwner is called. Every message box goes through ShowBox, which titles it
 * with the application's display name and shows the text as plain text after
 * WithDisplayLineBreaks.
 */
#include "window/QtDialogs.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QGuiApplication>
#include <QInputDialog>
#include <QMessageBox>

#include "base/ErrorReport.h"

namespace tessaly {

namespace {
// Returns the button value from exec so that callers can compare it with the standard buttons they
// passed.
int ShowBox(QWidget* owner, const QString& text, QMessageBox::StandardButtons buttons) {
    QMessageBox box(QMessageBox::NoIcon, QGuiApplication::applicationDisplayName(),
                    WithDisplayLineBreaks(text), buttons, owner);
    // Plain text keeps any markup-like characters in the message from being rendered as rich text.
    box.setTextFormat(Qt::PlainText);
    return box.exec();
}
}  // namespace

void QtDialogs::Notice(const QString& text) { ShowBox(owner_, text, QMessageBox::Ok); }

bool QtDialogs::AskYesNo(const QString& text) {
    // Any result other than Yes gives false.
    return ShowBox(owner_, text, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

QStringList QtDialogs::GetOpenFileNames(const QString& title, const QString& filter,
                                        const QString& folder) {
    // The filter texts carry their patterns already; Qt would show them a second time.
    return QFileDialog::getOpenFileNames(owner_, title, folder, filter, nullptr,
                                         QFileDialog::HideNameFilterDetails);
}

void QtDialogs::OpenUrl(const QUrl& url) { QDesktopServices::openUrl(url); }

QString QtDialogs::Ask(const QString& prompt, const QString& title, const QString& defaultText) {
    bool ok = false;
    const QString answer = QInputDialog::getText(owner_, title, WithDisplayLineBreaks(prompt),
                                                 QLineEdit::Normal, defaultText, &ok);
    // Cancel gives an empty QString rather than whatever text had been typed.
    return ok ? answer : QString();
}

QString QtDialogs::ChooseFolder(const QString& instruction, const QString& initialFolder) {
    // Qt's chooser opens on the remembered folder, gives a full path, and nothing on cancel.
    return QFileDialog::getExistingDirectory(owner_, instruction, initialFolder);
}

}  // namespace tessaly
