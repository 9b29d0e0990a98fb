/*
 * Keeps the station calendar current by re-reading its file off the GUI thread. Poll starts a Look
 * unless one is running. The background part reads again only when the file stamp or list folder
 * differs from the last read. Its answer comes back on context_, where Apply updates the shared
 * Known record, replaces current_ only with a whole calendar that differs, and sets trouble_.
 * TakeChange then hands out a new calendar, or a changed trouble, once each.
 */
#include "player/CalendarWatch.h"

#include "lists/FileError.h"
#include "player/FileQuery.h"
#include "lists/FileStamp.h"

namespace tessora {

struct TCalendarWatch::Snapshot {
    TFileStamp stamp;
    QString listFolder;
    bool unchanged = false;
    std::optional<StationCalendar> calendar;
    QString error;
};

struct TCalendarWatch::Known {
    std::optional<TFileStamp> stamp;
    QString listFolder;
    QString trouble;
};

QString CalendarTroubleText(const StationCalendar& calendar) {
    if (calendar.Problems.empty()) return QString();
    const CalendarProblem& first = calendar.Problems.front();
    QString text = QString("line %1: %2").arg(first.Line).arg(first.Text);
    if (calendar.Problems.size() > 1) text += QString(" (and %1 more)").arg(calendar.Problems.size() - 1);
    return text;
}

TCalendarWatch::TCalendarWatch(QString path, OffGuiRunner& runner)
    : runner_(&runner),
      path_(std::move(path)),
      current_(std::make_shared<StationCalendar>()),
      known_(std::make_shared<Known>()) {}

TCalendarWatch::Change TCalendarWatch::Poll(const QString& listFolder) {
    // polling_ marks an answer that arrives during this call, as with an inline runner. Found is
    // then not called, because the caller takes the change right below.
    if (!looking_) {
        polling_ = true;
        Look(listFolder);
        polling_ = false;
    }
    return TakeChange();
}

TCalendarWatch::Change TCalendarWatch::TakeChange() {
    Change change;
    if (calendarNew_) {
        calendarNew_ = false;
        change.Calendar = current_;
    }
    // Trouble is compared with what was last given, so each trouble is reported once, and its end
    // as an empty string.
    if (trouble_ != toldTrouble_) {
        toldTrouble_ = trouble_;
        change.Trouble = trouble_;
    }
    return change;
}

void TCalendarWatch::Look(const QString& listFolder) {
    looking_ = true;
    // Copied out first so that the off-thread work reads no member while the GUI thread may change
    // it.
    const std::optional<TFileStamp> knownStamp = known_->stamp;
    const QString knownFolder = known_->listFolder;
    const QString path = path_;
    RunOffGuiThread(
        &context_,
        [=] {
            Snapshot s;
            s.stamp = TFileStamp::Of(path);
            s.listFolder = listFolder;
            // A matching stamp and folder skip the read, and Apply only reapplies the trouble
            // already known.
            if (knownStamp == s.stamp && knownFolder == listFolder) {
                s.unchanged = true;
                return s;
            }
            try {
                s.calendar = ReadCalendar(path, listFolder);
            } catch (const EFileError& e) {
                s.error = e.Message;
            }
            return s;
        },
        [this](OffGuiResult<Snapshot> result) {
            looking_ = false;
            // Set by the first answer or lateness and never cleared.
            settled_ = true;
            try {
                Apply(result.Take());
            } catch (const std::exception& e) {
                SetTrouble(QString::fromUtf8(e.what()));
            }
            if (!polling_ && Found) Found();
        },
        OffGuiPatience{kFilePatience,
                       [this] {
                           settled_ = true;
                           // looking_ stays true here, so no new look starts until the late one
                           // answers.
                           SetTrouble(QString("the file system did not answer within %1 ms").arg(kFilePatience.count()));
                           if (Found) Found();
                       }},
        *runner_);
}

void TCalendarWatch::Apply(const Snapshot& snapshot) {
    if (!snapshot.unchanged) {
        known_->stamp = snapshot.stamp;
        known_->listFolder = snapshot.listFolder;
        if (!snapshot.calendar) {
            known_->trouble = snapshot.error;
        } else if (!snapshot.calendar->Whole()) {
            known_->trouble = CalendarTroubleText(*snapshot.calendar);
        } else {
            known_->trouble.clear();
            // A file touched but not altered reads as equal and raises no new calendar.
            if (*snapshot.calendar != *current_) {
                current_ = std::make_shared<const StationCalendar>(*snapshot.calendar);
                calendarNew_ = true;
            }
        }
    }
    // Also reached for an unchanged snapshot, which replaces a lateness trouble once the late look
    // answers.
    SetTrouble(known_->trouble);
}

void TCalendarWatch::SetTrouble(const QString& trouble) { trouble_ = trouble; }

}  // namespace tessora
