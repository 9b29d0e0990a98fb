/*
 * Builds a station day report from each channel's timetable and the as-run log, then derives
 * per-channel counts and day totals from it. ReportStationDay is the only function here that reads
 * files. CountByChannel and TotalsOf work only on its result and a LocalMoment, and share HasEnded
 * to decide which unheard items count as missed.
 */
#include "remote/StationReport.h"

#include "settings/ChannelDay.h"
#include "lists/FileError.h"

namespace tessora {

namespace {

// An item has ended when its date is before now's date, or when it is today and its end time of
// day is earlier than now's; an item ending exactly now is not yet missed.
bool HasEnded(const ReportLine& line, const QDate& date, const LocalMoment& now) {
    return date < now.date || (date == now.date && TimeOfDayMs(line.EndTime) < MsOfDay(now));
}

}  // namespace

StationReport ReportStationDay(const std::vector<ChannelConfig>& channels, const QDate& date, const QString& asrunFolder,
                               const StationCalendar* calendar) {
    StationReport day;
    day.Date = date;
    std::vector<std::optional<ChannelDay>> days(channels.size());
    std::vector<ReportChannel> reportChannels;
    for (size_t c = 0; c < channels.size(); ++c) {
        try {
            days[c] = ChannelDayOf(channels[c], date, calendar, int(c));
        } catch (const EFileError& e) {
            day.Unreadable << QString("%1: %2: %3").arg(c).arg(e.Path, e.Message);
        }
        // Every channel gets a report entry, so report indexes match channel indexes; a failed
        // channel has a null list. The days vector is sized up front, so the pointers into it stay
        // valid.
        reportChannels.push_back({channels[c].Title, days[c] ? &days[c]->List : nullptr});
    }
    day.Events = ReadAsRunDay(asrunFolder, date);
    day.Report = ReportDay(reportChannels, date, day.Events);
    return day;
}

std::vector<ChannelCounts> CountByChannel(const StationReport& day, int channelCount, const LocalMoment& now) {
    std::vector<ChannelCounts> counts(size_t(std::max(0, channelCount)));
    // Maps a channel index to its counts slot, or to null for an index outside 0..channelCount-1,
    // so events for unknown channels are skipped.
    const auto at = [&](int channel) { return channel >= 0 && channel < channelCount ? &counts[size_t(channel)] : nullptr; };
    for (const AsRunEvent& e : day.Events) {
        ChannelCounts* c = at(e.Channel);
        if (!c) continue;
        if (e.Kind == AsRunEventKind::Start && e.Item) {
            ++c->Started;
            bool isNumber = false;
            // A Start event's Detail is read as a delay in milliseconds: "1500" gives 1.5 s.
            // Events are taken in file order, so the last numeric one wins, and a non-numeric
            // Detail leaves the earlier value.
            const qlonglong delayMs = e.Detail.toLongLong(&isNumber);
            if (isNumber) c->LastStartOffset = double(delayMs) / 1000.0;
        } else if (e.Kind == AsRunEventKind::Error) {
            ++c->Errors;
        }
    }
    for (const ReportLine& line : day.Report.Lines)
        if (ChannelCounts* c = at(line.Channel); c && !line.Heard && HasEnded(line, day.Date, now)) ++c->Missed;
    return counts;
}

DayTotals TotalsOf(const AiringReport& report, const QDate& date, const LocalMoment& now) {
    DayTotals totals;
    // Total counts every line; a line neither heard nor ended is in Total only.
    totals.Total = int(report.Lines.size());
    totals.Heard = report.Heard;
    for (const ReportLine& line : report.Lines)
        if (!line.Heard && HasEnded(line, date, now)) ++totals.Missed;
    return totals;
}

}  // namespace tessora
