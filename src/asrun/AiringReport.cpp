/*
 * Builds a day's airing report by matching each channel's timetable items against the `start`
 * events of the as-run log, and reads one date's log file into events. ReportDay walks the
 * channels in order. A channel whose list is unreadable gives one line; each other item, except
 * device items, is heard when FirstStart finds a matching start, pending when StillToCome says so,
 * and missed otherwise. ReadAsRunDayFile parses each non-empty line and records each one that
 * fails as damaged, with its 1-based line number; the second ReportDay overload carries that count
 * into the report.
 */
#include "asrun/AiringReport.h"

#include "lists/FileError.h"

#include <QDir>
#include <QFileInfo>

namespace tessora {

namespace {

// Inclusive at both ends, compared in whole milliseconds of the day.
bool WithinTimes(const LocalMoment& moment, const PlayItem& item) {
    const int64_t ms = MsOfDay(moment);
    return ms >= TimeOfDayMs(item.StartTime) && ms <= TimeOfDayMs(item.EndTime);
}

// Matches on channel, item index, date and the item's times, and keeps the earliest by time of
// day; among equal times, the first in file order wins because of the strict <. The pointer points
// into `events` and is valid only while that vector lives.
const AsRunEvent* FirstStart(const std::vector<AsRunEvent>& events, int channel, const PlayItem& item,
                             const QDate& date) {
    const AsRunEvent* first = nullptr;
    for (const AsRunEvent& e : events) {
        // e.Item is optional; an event without an item never equals an index.
        if (e.Kind != AsRunEventKind::Start || e.Channel != channel || e.Item != item.Index) continue;
        if (e.Time.date != date || !WithinTimes(e.Time, item)) continue;
        if (!first || MsOfDay(e.Time) < MsOfDay(first->Time)) first = &e;
    }
    return first;
}

// Without `now`, nothing is pending. A later date is pending; on `now`'s own date, only a start
// strictly after `now` is.
bool StillToCome(const PlayItem& item, const QDate& date, const std::optional<LocalMoment>& now) {
    if (!now) return false;
    return date > now->date || (date == now->date && TimeOfDayMs(item.StartTime) > MsOfDay(*now));
}

}  // namespace

AiringReport ReportDay(const std::vector<ReportChannel>& channels, const QDate& date,
                       const std::vector<AsRunEvent>& events, std::optional<LocalMoment> now) {
    AiringReport report;
    for (size_t c = 0; c < channels.size(); ++c) {
        // Checked before DayList, so an unreadable channel gets its single line even when it has a
        // list.
        if (!channels[c].Unreadable.isEmpty()) {
            ReportLine line;
            line.Channel = static_cast<int>(c);
            line.Title = channels[c].Title;
            line.Unreadable = channels[c].Unreadable;
            report.Lines.push_back(std::move(line));
            ++report.UnreadableChannels;
            continue;
        }
        // A channel with no list for the date adds no lines and no counts.
        if (!channels[c].DayList) continue;
        for (const PlayItem& item : channels[c].DayList->Items) {
            if (item.Kind == KindDevice) continue;
            ReportLine line;
            line.Channel = static_cast<int>(c);
            line.Title = channels[c].Title;
            line.Item = item.Index;
            line.ItemTitle = item.Title;
            line.StartTime = item.StartTime;
            line.EndTime = item.EndTime;
            if (const AsRunEvent* start = FirstStart(events, line.Channel, item, date)) {
                line.Heard = start->Time;
                bool isNumber = false;
                start->Detail.toLongLong(&isNumber);
                // A start whose Detail is not a whole number still counts as heard, with an empty
                // Delay.
                if (isNumber) line.Delay = start->Detail;
                ++report.Heard;
            } else if (StillToCome(item, date, now)) {
                line.Pending = true;
                ++report.Pending;
            } else {
                ++report.Missed;
            }
            ++report.ItemLines;
            report.Lines.push_back(std::move(line));
        }
    }
    return report;
}

AiringReport ReportDay(const std::vector<ReportChannel>& channels, const QDate& date, const AsRunDay& log,
                       std::optional<LocalMoment> now) {
    AiringReport report = ReportDay(channels, date, log.Events, now);
    report.DamagedLines = log.DamagedLines;
    return report;
}

AsRunDay ReadAsRunDayFile(const QString& asrunFolder, const QDate& date) {
    const QString path = QDir(asrunFolder).filePath(AsRunFileName(date));
    AsRunDay day;
    if (!QFileInfo(path).exists()) return day;
    const QStringList lines = QString::fromUtf8(ReadWholeFile(path)).split('\n');
    for (qsizetype n = 0; n < lines.size(); ++n) {
        // A blank line in the middle is skipped too, without being counted as damaged, but `n`
        // still counts it, so later line numbers stay true to the file.
        if (lines[n].isEmpty()) continue;  // the end of the last line
        if (auto event = ParseAsRunLine(lines[n])) {
            day.Events.push_back(std::move(*event));
        } else {
            ++day.DamagedLines;
            day.DamagedLineNumbers.push_back(static_cast<int>(n + 1));
        }
    }
    return day;
}

std::vector<AsRunEvent> ReadAsRunDay(const QString& asrunFolder, const QDate& date) {
    return ReadAsRunDayFile(asrunFolder, date).Events;
}

}  // namespace tessora
