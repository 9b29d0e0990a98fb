/*
 * Builds the JSON of the status and as-run routes from a StationSnapshot, StationFacts and a
 * StationReport. Absent values are written as JSON null rather than left out, so a reader finds
 * the same keys every time. Item times are written with FormatTimeOfDay. The status moment is
 * written as the ISO date and the time of day.
 */
#include "remote/RemoteJson.h"

#include <QJsonArray>

namespace tessora {

namespace {

QString LocalTime(const LocalMoment& moment) {
    // Cuts the millisecond time to its first eight characters and joins it to the ISO date with a
    // T.
    return moment.date.toString(Qt::ISODate) + 'T' + FormatTimeOfDayMs(moment).left(8);
}

QJsonValue ItemJson(const std::optional<ItemSnapshot>& item) {
    if (!item) return QJsonValue::Null;
    return QJsonObject{{"number", item->Number},
                       {"title", item->Title},
                       {"start", FormatTimeOfDay(item->StartTime)},
                       {"end", FormatTimeOfDay(item->EndTime)}};
}

QJsonObject ChannelJson(const ChannelSnapshot& c) {
    return QJsonObject{{"channel", c.Channel},
                       {"title", c.Title},
                       {"state", c.State},
                       {"caption", c.Caption},
                       {"list", c.List},
                       {"item", ItemJson(c.Item)},
                       {"next", ItemJson(c.Next)},
                       {"file", c.File},
                       {"level", QJsonArray{c.Level[0], c.Level[1]}},
                       {"output", c.Output.isEmpty() ? QString::number(c.SoundCard) : c.Output},
                       {"error", c.Error.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(c.Error)}};
}

QJsonObject FindingJson(const DatedFinding& d) {
    const CheckFinding& f = d.Finding;
    return QJsonObject{{"date", d.Date.toString(Qt::ISODate)},
                       {"channel", f.Channel},
                       {"title", f.Title},
                       {"item", f.Item ? QJsonValue(*f.Item) : QJsonValue(QJsonValue::Null)},
                       {"itemTitle", f.ItemTitle},
                       {"problem", f.Problem},
                       {"detail", f.Detail},
                       {"file", f.File}};
}

QJsonObject TotalsJson(const DayTotals& t) { return {{"total", t.Total}, {"heard", t.Heard}, {"missed", t.Missed}}; }

}  // namespace

QJsonObject StatusJson(const StationSnapshot& snapshot, const StationFacts& facts) {
    QJsonArray channels;
    for (const ChannelSnapshot& c : snapshot.Channels) channels.append(ChannelJson(c));
    QJsonArray problems;
    for (const DatedFinding& f : facts.Problems) problems.append(FindingJson(f));
    QJsonObject today = TotalsJson(facts.Today);
    // Until the day's report has been read, the totals are null rather than zero, so a reader can
    // tell "not known" from "nothing heard". A report error is added to either form.
    if (!facts.ReportRead) today = QJsonObject{{"total", QJsonValue::Null}, {"heard", QJsonValue::Null}, {"missed", QJsonValue::Null}};
    if (!facts.ReportError.isEmpty()) today.insert("error", facts.ReportError);
    return QJsonObject{{"station", snapshot.Station},
                       {"time", LocalTime(snapshot.Time)},
                       {"channels", channels},
                       {"today", today},
                       {"problems", problems}};
}

QJsonObject AsRunJson(const QDate& date, const StationReport& day, const LocalMoment& now) {
    QJsonArray lines;
    for (const ReportLine& line : day.Report.Lines)
        lines.append(QJsonObject{{"channel", line.Channel},
                                 {"title", line.Title},
                                 {"item", line.Item},
                                 {"itemTitle", line.ItemTitle},
                                 {"start", FormatTimeOfDay(line.StartTime)},
                                 {"end", FormatTimeOfDay(line.EndTime)},
                                 {"heard", line.Heard ? QJsonValue(FormatTimeOfDayMs(*line.Heard)) : QJsonValue(QJsonValue::Null)},
                                 {"delay", line.Delay.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(line.Delay.toLongLong())}});
    // total counts every line of the report. ended holds what TotalsOf derives for this date at
    // the moment now, beside the report's own heard and missed.
    QJsonObject result{{"date", date.toString(Qt::ISODate)},
                       {"lines", lines},
                       {"total", int(day.Report.Lines.size())},
                       {"heard", day.Report.Heard},
                       {"missed", day.Report.Missed},
                       {"ended", TotalsJson(TotalsOf(day.Report, date, now))}};
    // The unreadable key is present only when day.Unreadable lists something.
    if (!day.Unreadable.isEmpty()) result.insert("unreadable", QJsonArray::fromStringList(day.Unreadable));
    return result;
}

}  // namespace tessora
