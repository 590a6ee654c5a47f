#include "startup/StartUp.h"

#include <QDateTime>
#include <QFileInfo>
#include <QTime>
#include <cmath>
#include <cstdint>
#include <random>

#include "base/Contact.h"
#include "base/ReportLocations.h"
#include "base/Settings.h"
#include "startup/SampleFiles.h"

namespace tessaly {

namespace {

constexpr int TitleLimit = 40;

const QString ProductName = QStringLiteral("Tessaly");

bool NameIsHidden(const QString& name) { return name.startsWith(QLatin1Char('.')); }

}  // namespace

QString ApplicationTitle(const QString& productName) {
    QString title = productName;
    do {
        const qsizetype space = title.lastIndexOf(QLatin1Char(' '));
        // Every cut shortens the title, so this ends; a title left without a space is kept
        // rather than cut in the middle of a word.
        if (space < 0) break;
        title.truncate(space);
    } while (title.size() > TitleLimit);
    return title;
}

bool PathExists(const QString& path) { return QFileInfo(path).lastModified().isValid(); }

bool IsOrdinaryFile(const QString& path) {
    // QFileInfo answers from the file's status alone: a pipe is never opened, so a pipe
    // nobody writes to cannot hold up the start.
    const QFileInfo info(path);
    if (!info.isFile() || NameIsHidden(info.fileName())) return false;
    // A link is judged by the file it leads to, since that is the file the skin is read from.
    return !info.isSymLink() || !NameIsHidden(QFileInfo(info.canonicalFilePath()).fileName());
}

void OpenWebSiteByChance(Shell& shell, const std::function<double()>& draw) {
    const int number = static_cast<int>(std::floor(draw() * 100.0)) + 1;
    if (number == 7) shell.OpenUrl(QUrl(MakerWebAddress));
}

double DrawFromTimeOfDay() {
    const auto seconds =
        static_cast<std::uint32_t>(QTime::currentTime().msecsSinceStartOfDay() / 1000);
    std::mt19937 generator(seconds);
    // 53 random bits over 2^53: uniform_real_distribution may round up to 1.0 itself.
    const std::uint32_t high = generator() >> 5;
    const std::uint32_t low = generator() >> 6;
    return (high * 67108864.0 + low) / 9007199254740992.0;
}

bool RunStartUpSequence(StartUpWindow& window, ErrorReport& report, Shell& shell,
                        const std::function<double()>& draw,
                        const std::function<bool()>& checkOfficeInstalled,
                        const SampleRecording& samples) {
    GuardedSteps steps(report, Location::FormLoad);

    steps.Step(102, [&] {
        // Without a skin the window keeps its plain white look.
        const QString skin = window.ProgramFolder() + QStringLiteral("/x/o.cjs");
        if (IsOrdinaryFile(skin)) {
            window.SetBackgroundToButtonFace();
            window.ApplySkin(skin);
        }
    });

    const auto pointer = [&] { return window.ProgramFolder() + QStringLiteral("/HAND-M.CUR"); };
    if (steps.Test(104, [&] { return PathExists(pointer()); })) {
        steps.Step(106, [&] { window.LoadCustomPointer(pointer()); });
    }

    steps.Step(108, [&] {
        OpenWebSiteByChance(shell, draw);
        if (samples.Settings == nullptr || samples.Files == nullptr) return;
        // Recorded once in practice: an empty folder or a failed listing leaves the value
        // empty or missing, and the next start tries again.
        const QString snapshot = samples.Settings->GetSetting(SettingsApplication, SettingsSection,
                                                              SettingKey::Snapshot, {});
        if (snapshot.isEmpty()) {
            TakeSampleSnapshot(*samples.Settings, *samples.Files, window.ProgramFolder(),
                               samples.Yield);
        }
    });

    steps.Step(126, [&] {
        window.SetCaption(ProductName);
        window.SetApplicationIcon();
        window.SetApplicationTitle(ApplicationTitle(ProductName));
    });

    steps.Step(128, [&] { window.AddListColumn(QStringLiteral("Calc File(s)")); });
    steps.Step(130, [&] { window.SetListColumnWidth(6500); });

    // A check that fails outright has been reported and says nothing about the suite, so the
    // program goes on.
    bool suiteInstalled = true;
    steps.Step(132, [&] { suiteInstalled = checkOfficeInstalled(); });
    return suiteInstalled;
}

}  // namespace tessaly
