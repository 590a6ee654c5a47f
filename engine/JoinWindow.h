#pragma once

#include <QString>
#include <vector>

#include "base/MousePointer.h"
#include "engine/JoinOutcome.h"

namespace tessaly {

/// What a join run needs of the window that starts it, and what it tells it as it goes.
///
/// Every failure is also shown in full through the run's error report as it happens; the
/// typed calls below say whose it was, so that a front end that lists the files (the command
/// line) needs nothing of the report's text.
class JoinWindow : public virtual PointerSetter {
public:
    virtual ~JoinWindow() = default;

    /// Number of entries in the input list; a run reads the list once, as it starts.
    virtual int ListCount() = 0;
    /// Text of the entry at a 1-based position; throws RunTimeError when there is none.
    virtual QString ListText(int position) = 0;
    /// Progress bar value: 0 to 100.
    virtual void SetProgressValue(int value) = 0;
    virtual void SetProgressText(const QString& text) = 0;
    /// A notice with an OK button, no icon, and the application title.
    virtual void ShowNotice(const QString& text) = 0;
    /// The notice that closes a run that went to its end ("Done."); a front end that closes
    /// with a summary of its own may leave it out.
    virtual void ShowClosingNotice(const QString& text) { ShowNotice(text); }
    /// Lets the window system repaint and handle input.
    virtual void Yield() = 0;

    /// The entry at a 1-based position is about to be joined. A window that shows it in the
    /// progress text has nothing more to do.
    virtual void FileStarts(int /*position*/, const QString& /*path*/) {}
    /// Its turn is over: what became of it so far (its blocks as pasted; shaping may move them
    /// once every file is in).
    virtual void FileFinished(const InputOutcome& /*outcome*/) {}
    /// A step failed that is about no one file (making the joined document, say), told as a
    /// reason.
    virtual void RunProblem(const QString& /*reason*/) {}
    /// The run cannot go on, for `reason` (the suite or the joined document went away); the
    /// files it did not join, from the one whose turn it was, follow as failed.
    virtual void RunEnded(const QString& /*reason*/,
                          const std::vector<InputOutcome>& /*notJoined*/) {}
    /// The run is over; `result` holds what became of every listed file, as finally in the
    /// joined sheet.
    virtual void RunFinished(const JoinResult& /*result*/) {}
};

}  // namespace tessaly
