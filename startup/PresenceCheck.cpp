#include "startup/PresenceCheck.h"

#include <QUrl>

#include "base/Contact.h"
#include "base/RunTimeError.h"

namespace tessaly {

namespace {

// The check runs before the window exists and must always come to its answer, so a part that
// fails leaves its result at the safe value and the check moves on. A programming error or a
// lack of memory is no answer, and goes on up.
template <typename Action>
void PassOverFailure(Action&& action) {
    try {
        action();
    } catch (const RunTimeError&) {
    }
}

}  // namespace

QString OfficeMissingQuestion(const QString& supportAddress) {
    return QStringLiteral("Error 214878392") + QStringLiteral("\r\n\r\n") +
           QStringLiteral(
               "OpenOffice is required to run this software. "
               "It is not installed on this computer.") +
           QStringLiteral("\r\r") + QStringLiteral("Woud you like to open this site now?") +
           QStringLiteral("\r\n\r\n") +
           QStringLiteral(
               "(If you think this error is a mistake and you have OpenOffice "
               "installed, please email a screenshot of this error message and a "
               "screenshot of the OpenOffice 'About' window to ") +
           supportAddress + QStringLiteral(")");
}

QString OfficeNotAnsweringNotice(const QString& reason, const QString& supportAddress) {
    return QStringLiteral("LibreOffice is installed on this computer, but it cannot be used:") +
           QStringLiteral("\r\n\r\n") + reason + QStringLiteral("\r\n\r\n") +
           QStringLiteral("This software cannot run without it and will now close.") +
           QStringLiteral("\r\n\r\n") +
           QStringLiteral("(If this happens again, please email a screenshot of this message to ") +
           supportAddress + QStringLiteral(")");
}

bool CheckOfficeInstalled(const std::function<SuitePresence()>& reachSuite, MessageBoxes& boxes,
                          Shell& shell) {
    SuitePresence presence;
    PassOverFailure([&] { presence = reachSuite(); });
    if (presence.Found == SuitePresence::State::Reachable) return true;
    if (presence.Found == SuitePresence::State::NotAnswering) {
        PassOverFailure(
            [&] { boxes.Notice(OfficeNotAnsweringNotice(presence.Reason, SupportEmailAddress)); });
        return false;
    }

    bool openDownloadPage = false;
    PassOverFailure(
        [&] { openDownloadPage = boxes.AskYesNo(OfficeMissingQuestion(SupportEmailAddress)); });
    if (openDownloadPage) PassOverFailure([&] { shell.OpenUrl(QUrl(SuiteDownloadAddress)); });
    return false;
}

}  // namespace tessaly
