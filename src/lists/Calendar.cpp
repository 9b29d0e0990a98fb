/*
 * Reads and writes station calendar rules and decides which rule, and so which day list, applies
 * to a channel on a date. ParseCalendar splits the bytes into lines and decodes each one on its
 * own. It skips blank and "#" lines, passes the rest to ParseCalendarRule, and records failures as
 * problems with their line numbers. FormatCalendarRule writes a line that ParseCalendarRule reads
 * back as the same rule. Governing ranks the rules covering a date; Ties and ChooseDay are built
 * on its result.
 */
#include "lists/Calendar.h"

#include "lists/FileError.h"
#include "lists/GbkText.h"

#include <QDir>
#include <QFileInfo>
#include <QStringDecoder>

#include <tuple>

namespace tessora {

namespace {

constexpr int kFieldCount = 6;

// Only the exact "yyyy-MM-dd" form is accepted; any other text gives an invalid QDate.
QDate ParseRuleDate(const QString& text) { return QDate::fromString(text, QStringLiteral("yyyy-MM-dd")); }

// Fewer days first, then a rule naming the channel before "*"; equal ranks tie.
auto Rank(const CalendarRule& rule) { return std::make_tuple(rule.Span(), rule.AllChannels ? 1 : 0); }

}  // namespace

QString CalendarListPath(const QString& target, const QString& listFolder) {
    // Empty, absolute or folderless targets are returned unchanged. For example, "exam.lst" with
    // the folder "/lists" becomes "/lists/exam.lst".
    if (target.isEmpty() || QDir::isAbsolutePath(target) || listFolder.isEmpty()) return target;
    return QDir(listFolder).filePath(target);
}

std::optional<CalendarRule> ParseCalendarRule(const QString& line, const QString& listFolder, QString* why) {
    const auto fail = [why](const QString& text) -> std::optional<CalendarRule> {
        if (why) *why = text;
        return std::nullopt;
    };
    // The split is on each single TAB, so two TABs in a row make an empty field. With 5 fields the
    // label is taken as left off.
    const QStringList f = line.split('\t');
    // The label may be left off; anything past it is not a rule of this calendar.
    if (f.size() != kFieldCount && f.size() != kFieldCount - 1)
        return fail(QString("expected 6 TAB-separated fields (Kind From To Channels Target Label), found %1").arg(f.size()));
    CalendarRule rule;
    rule.Kind = f[0].trimmed();
    if (rule.Kind.isEmpty()) return fail(QStringLiteral("Kind is empty"));
    rule.From = ParseRuleDate(f[1].trimmed());
    if (!rule.From.isValid()) return fail("From is not a date (YYYY-MM-DD): \"" + f[1] + "\"");
    // An empty To makes a one-day rule, with a Span of 1.
    rule.To = f[2].trimmed().isEmpty() ? rule.From : ParseRuleDate(f[2].trimmed());
    if (!rule.To.isValid()) return fail("To is not a date (YYYY-MM-DD): \"" + f[2] + "\"");
    if (rule.To < rule.From) return fail("To " + f[2].trimmed() + " is before From " + f[1].trimmed());
    const QString channels = f[3].trimmed();
    // Only "*" itself means every channel. An empty field splits to one empty part, which fails
    // toInt and is rejected. Repeated numbers are kept once, in their first order.
    if (channels == QStringLiteral("*")) {
        rule.AllChannels = true;
    } else {
        for (const QString& part : channels.split(',')) {
            bool ok = false;
            const int number = part.trimmed().toInt(&ok);
            if (!ok || number < 0) return fail("Channels is \"*\" or channel numbers from 0 joined by commas, not \"" + f[3] + "\"");
            if (!rule.Channels.contains(number)) rule.Channels << number;
        }
    }
    rule.TargetText = f[4].trimmed();
    // The markers are compared after trimming. Any other non-empty text is a list name.
    if (rule.TargetText == kSilentTarget) {
        rule.Target = CalendarTarget::Silent;
    } else if (rule.TargetText == kBaseTarget) {
        rule.Target = CalendarTarget::Base;
    } else if (rule.TargetText.isEmpty()) {
        return fail(QStringLiteral("Target is empty (a day list, -silent- or -base-)"));
    } else {
        rule.Target = CalendarTarget::List;
        // TargetText keeps the name as written, so formatting it back does not bring in the
        // folder.
        rule.ListPath = CalendarListPath(rule.TargetText, listFolder);
    }
    rule.Label = f.size() == kFieldCount ? f[5].trimmed() : QString();
    return rule;
}

QString FormatCalendarRule(const CalendarRule& rule) {
    QStringList channels;
    for (int c : rule.Channels) channels << QString::number(c);
    const QString format = QStringLiteral("yyyy-MM-dd");
    // A one-day rule is written with To empty, as it was read. Channels are written in the order
    // they were stored.
    return QStringList{rule.Kind, rule.From.toString(format), rule.To == rule.From ? QString() : rule.To.toString(format),
                       rule.AllChannels ? QStringLiteral("*") : channels.join(','), rule.TargetText, rule.Label}
        .join('\t');
}

StationCalendar ParseCalendar(const QByteArray& utf8, const QString& listFolder) {
    StationCalendar calendar;
    int number = 0;
    // Every line is counted, blank and comment lines too, so a rule's Line is its line in the
    // file.
    for (const QByteArray& bytes : SplitTextLines(utf8)) {
        ++number;
        // A new stateless decoder is used for each line, so one line's bad bytes do not spill into
        // the next.
        QStringDecoder decode(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString line = decode(bytes);
        if (decode.hasError()) {
            calendar.Problems.push_back({number, QStringLiteral("not UTF-8 text")});
            continue;
        }
        // A byte order mark is dropped only at the start of the first line.
        if (number == 1 && line.startsWith(QChar(0xFEFF))) line.remove(0, 1);
        if (line.trimmed().isEmpty() || line.trimmed().startsWith('#')) continue;
        QString why;
        if (auto rule = ParseCalendarRule(line, listFolder, &why)) {
            // Line lets TCalendarDocument find the rule's line again when it is replaced or
            // removed.
            rule->Line = number;
            calendar.Rules.push_back(std::move(*rule));
        } else {
            calendar.Problems.push_back({number, why});
        }
    }
    return calendar;
}

StationCalendar ReadCalendar(const QString& path, const QString& listFolder) {
    // No calendar is a station like any other; a calendar in a broken state is not.
    if (!QFileInfo(path).exists() && !QFileInfo(path).isSymLink()) return {};
    return ParseCalendar(ReadWholeFile(path), listFolder);
}

const CalendarRule* StationCalendar::Governing(int channel, const QDate& date) const {
    const CalendarRule* best = nullptr;
    for (const CalendarRule& rule : Rules) {
        if (!rule.Covers(channel, date)) continue;
        // A later line of equal rank wins: rules are in file order.
        if (!best || Rank(rule) <= Rank(*best)) best = &rule;
    }
    return best;
}

std::vector<std::pair<const CalendarRule*, const CalendarRule*>> StationCalendar::Ties(int channel,
                                                                                      const QDate& date) const {
    std::vector<std::pair<const CalendarRule*, const CalendarRule*>> ties;
    const CalendarRule* governing = Governing(channel, date);
    if (!governing) return ties;
    // Each other covering rule whose rank equals the governing one's is paired with it. Because of
    // "<=" in Governing, the governing rule is the last of these in file order.
    for (const CalendarRule& rule : Rules)
        if (&rule != governing && rule.Covers(channel, date) && Rank(rule) == Rank(*governing))
            ties.push_back({&rule, governing});
    return ties;
}

std::vector<CalendarProblem> StationCalendar::UnknownChannels(int channelCount) const {
    std::vector<CalendarProblem> problems;
    for (const CalendarRule& rule : Rules)
        for (int c : rule.Channels)
            if (c >= channelCount) {
                problems.push_back({rule.Line, QString("channel %1 is not one of the station's (0 to %2)")
                                                   .arg(c)
                                                   .arg(channelCount - 1)});
                break;
            }
    return problems;
}

QString DayChoice::OriginText(const QString& periodicFile) const {
    // A rule, even a "-base-" one, makes the text name the calendar line, whatever From says.
    if (Rule) return QString("calendar:%1 %2").arg(Rule->Line).arg(Rule->Label);
    if (From == Origin::Periodic) return QStringLiteral("periodic:") + periodicFile;
    return QStringLiteral("list");
}

DayChoice ChooseDay(const StationCalendar* calendar, int channel, const QString& periodicFile,
                    const PeriodicList& periodicLines, const QString& ownDayList, const QDate& date) {
    DayChoice choice;
    // Without a periodic file the channel's own day list is used. With one, its line for the date
    // chooses.
    if (periodicFile.isEmpty()) {
        choice.ListFile = ownDayList;
    } else {
        choice.From = DayChoice::Origin::Periodic;
        choice.ListFile = ResolveDayList(periodicLines, date);
    }
    const CalendarRule* rule = calendar ? calendar->Governing(channel, date) : nullptr;
    if (!rule) return choice;
    choice.Rule = *rule;
    // A "-base-" rule keeps the list chosen above and From unchanged, but is still recorded in
    // Rule.
    if (rule->Target == CalendarTarget::Base) return choice;
    choice.From = DayChoice::Origin::Calendar;
    // A silent rule leaves ListFile empty.
    choice.ListFile = rule->Target == CalendarTarget::List ? rule->ListPath : QString();
    return choice;
}

QString RuleListLabel(const QString& listName, const CalendarRule& rule) {
    // With a label, it follows in parentheses, for example "静音 (exam)".
    const QString name = rule.Target == CalendarTarget::Silent ? QStringLiteral("静音") : listName;
    return rule.Label.isEmpty() ? name : name + QStringLiteral(" (") + rule.Label + ')';
}

}  // namespace tessora
