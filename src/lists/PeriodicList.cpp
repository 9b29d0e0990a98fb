/*
 * Maps a periodic list's line count to a week, month or year and picks the day list that a date
 * falls on. Lines are GBK text, one for each day. Serialising ends every line with CRLF, so
 * parsing the result gives back the same number of lines, empty ones included.
 */
#include "lists/PeriodicList.h"

#include "lists/FileError.h"
#include "lists/GbkText.h"

namespace tessora {

int LineCountOf(PeriodKind kind) {
    switch (kind) {
    case PeriodKind::Week: return kWeekLines;
    case PeriodKind::Month: return kMonthLines;
    case PeriodKind::Year: return kYearLines;
    }
    return kWeekLines;
}

PeriodKind KindFromLineCount(qsizetype lineCount, PeriodKind shown) {
    // Any count up to the week's lines, zero included, counts as a week.
    if (lineCount <= kWeekLines) return PeriodKind::Week;
    if (lineCount <= kMonthLines) return PeriodKind::Month;
    if (lineCount <= kYearLines) return PeriodKind::Year;
    return shown;
}

PeriodicList ParsePeriodicList(const QByteArray& gbkText) {
    PeriodicList lines;
    for (const QByteArray& line : SplitTextLines(gbkText)) lines << DecodeGbk(line);
    return lines;
}

QByteArray SerializePeriodicList(const PeriodicList& lines) {
    QByteArray text;
    for (const QString& line : lines) text += EncodeGbk(line) + "\r\n";
    return text;
}

PeriodicList ReadPeriodicList(const QString& path) { return ParsePeriodicList(ReadWholeFile(path)); }

QString WritePeriodicList(const QString& path, const PeriodicList& lines) {
    const QString target = WithExtension(path, ".lsm");
    WriteFileAtomically(target, SerializePeriodicList(lines));
    return target;
}

std::optional<qsizetype> DayIndex(qsizetype lineCount, const QDate& date) {
    if (!date.isValid() || lineCount <= 0) return std::nullopt;
    qsizetype index = 0;
    // Counts past every kind are read by the day of the year.
    switch (KindFromLineCount(lineCount, PeriodKind::Year)) {
    // Sunday becomes 0 and Monday 1, matching the Sunday-first labels.
    case PeriodKind::Week: index = date.dayOfWeek() % 7; break;  // Qt counts Monday 1 .. Sunday 7
    case PeriodKind::Month: index = date.day() - 1; break;
    case PeriodKind::Year: index = date.dayOfYear() - 1; break;
    }
    // A list shorter than its kind has no line for later days: a five-line week gives nothing on
    // Friday (index 5) and Saturday.
    if (index >= lineCount) return std::nullopt;
    return index;
}

QString ResolveDayList(const PeriodicList& lines, const QDate& date) {
    const auto index = DayIndex(lines.size(), date);
    // A date with no line gives an empty path.
    return index ? lines.at(*index) : QString();
}

}  // namespace tessora
