#pragma once
// The station calendar as the running station follows it: "calendar.txt" read off the GUI thread
// and read again whenever it changes on disk. A calendar that cannot be read whole (a line that
// is not a rule, a file that cannot be read) is not followed in part: the station keeps the last
// calendar it read whole (none at start: the channels' own lists), and says why while it lasts.

#include "lists/Calendar.h"
#include "base/OffGuiThread.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace tessora {

class TCalendarWatch {
public:
    // `runner` is where the file is read (tests read it inline).
    explicit TCalendarWatch(QString path, OffGuiRunner& runner = OffGuiRunner::Detached());
    TCalendarWatch(const TCalendarWatch&) = delete;
    TCalendarWatch& operator=(const TCalendarWatch&) = delete;

    struct Change {
        std::shared_ptr<const StationCalendar> Calendar;  // set: a calendar read whole, to follow from now on
        std::optional<QString> Trouble;                   // set: the trouble changed; empty when it is over
    };
    // GUI thread: starts a look at the file unless one is under way (it reads the file again when
    // it changed or the list folder its relative names live in did), then gives what the looks
    // found since the last Poll or TakeChange. Nothing here waits for the file system: a look's
    // findings come later (at once with an inline runner), and one that has not answered within
    // kFilePatience is trouble until it does.
    Change Poll(const QString& listFolder);
    // What the looks found since the last Poll or TakeChange.
    Change TakeChange();
    // Called on the GUI thread when a look's findings, or its lateness, came after its Poll.
    std::function<void()> Found;
    // The first look has answered, or has been late: the calendar is as known as it will be.
    bool Settled() const { return settled_; }
    void SetRunner(OffGuiRunner& runner) { runner_ = &runner; }

    // Never null: an empty calendar until one is read.
    std::shared_ptr<const StationCalendar> Current() const { return current_; }
    QString Trouble() const { return trouble_; }
    QString Path() const { return path_; }

private:
    struct Snapshot;
    void Look(const QString& listFolder);
    void Apply(const Snapshot& snapshot);
    void SetTrouble(const QString& trouble);

    QObject context_;  // where the looks' findings come
    OffGuiRunner* runner_;
    bool looking_ = false;
    bool settled_ = false;
    bool polling_ = false;
    bool calendarNew_ = false;   // current_ was not given yet
    QString toldTrouble_;        // the trouble as last given
    QString path_;
    std::shared_ptr<const StationCalendar> current_;
    QString trouble_;
    struct Known;
    std::shared_ptr<Known> known_;  // the file as last read, and what reading it found
};

// The operator's line for a calendar's unreadable lines: the first one and how many there are.
QString CalendarTroubleText(const StationCalendar& calendar);

}  // namespace tessora
