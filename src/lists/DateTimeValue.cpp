/*
 * Converts between the stored day-count date-time doubles, whole milliseconds, "h:mm:ss" text and
 * LocalMoment values. Both time parsers share one helper that takes hours, minutes and seconds
 * from the first three captures and range-checks them. The two parsers differ only in the pattern
 * they accept.
 */
#include "lists/DateTimeValue.h"

#include <QRegularExpression>

#include <cmath>

namespace tessora {

double TimeOfDay(double dateTime) {
    // Example: -1.25 gives trunc -1, difference -0.25 and magnitude 0.25, that is 06:00. A NaN or
    // infinite input makes the comparison below false and yields 0.
    const double fraction = std::fabs(dateTime - std::trunc(dateTime));
    return fraction < 1.0 ? fraction : 0.0;
}

int64_t TimeOfDayMs(double dateTime) {
    // Example: 0.5 gives 43200000. A fraction just under 1 can round to a full day; the modulo
    // turns that into 0, so the result stays below 86400000.
    return static_cast<int64_t>(std::llround(TimeOfDay(dateTime) * kMsPerDay)) % 86400000;
}

QString FormatTimeOfDay(double dateTime, bool padHours) {
    // Milliseconds are dropped, not rounded: 0.3125 gives 27000000 ms, 27000 s, "07:30:00".
    const int64_t seconds = TimeOfDayMs(dateTime) / 1000;
    return QString("%1:%2:%3")
        .arg(seconds / 3600, padHours ? 2 : 1, 10, QChar('0'))
        .arg(seconds / 60 % 60, 2, 10, QChar('0'))
        .arg(seconds % 60, 2, 10, QChar('0'));
}

namespace {

// Hours, minutes and seconds in the pattern's first three captures (seconds may be absent).
std::optional<double> TimeOfDayFrom(const QRegularExpression& pattern, const QString& text) {
    const auto match = pattern.match(text);
    if (!match.hasMatch()) return std::nullopt;
    // An absent seconds capture is empty text, which converts to 0; hours up to 99 match the
    // patterns and are rejected here.
    const int h = match.captured(1).toInt(), m = match.captured(2).toInt(), s = match.captured(3).toInt();
    if (h > 23 || m > 59 || s > 59) return std::nullopt;
    return TimeValue(h, m, s);
}

}  // namespace

std::optional<double> ParseTimeOfDay(const QString& text) {
    // Minutes and seconds must have two digits here; the stored form below accepts one.
    static const QRegularExpression pattern(R"(^\s*(\d{1,2}):(\d{2}):(\d{2})\s*$)");
    return TimeOfDayFrom(pattern, text);
}

std::optional<double> ParseStoredTimeOfDay(const QString& text) {
    static const QRegularExpression pattern(
        R"(^\s*(?:\d{4}[-/.]\d{1,2}[-/.]\d{1,2}\s+)?(\d{1,2}):(\d{1,2})(?::(\d{1,2}))?\s*$)");
    return TimeOfDayFrom(pattern, text);
}

LocalMoment LocalMoment::FromDateTime(const QDateTime& local) {
    // Example: 12:00 local is 43200000 ms since the start of the day, giving 0.5; the local date
    // is kept as it is.
    return {local.date(), local.time().msecsSinceStartOfDay() / kMsPerDay};
}

LocalMoment LocalMoment::Now() { return FromDateTime(QDateTime::currentDateTime()); }

std::optional<LocalMoment> LocalMoment::Parse(const QString& text) {
    static const QRegularExpression pattern(
        R"(^(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2}):(\d{2})(?:\.(\d{1,6}))?$)");
    const auto match = pattern.match(text);
    if (!match.hasMatch()) return std::nullopt;
    const QDate date(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
    const int h = match.captured(4).toInt(), m = match.captured(5).toInt(), s = match.captured(6).toInt();
    if (!date.isValid() || h > 23 || m > 59 || s > 59) return std::nullopt;
    // The fraction is padded on the right to microseconds: ".5" gives 500000, and no fraction
    // gives 0.
    const int64_t micros = match.captured(7).leftJustified(6, '0').toLongLong();
    const double microsOfDay = ((h * 60.0 + m) * 60.0 + s) * 1e6 + static_cast<double>(micros);
    // Dividing by microseconds per day keeps the part below the millisecond: 12:00:00.0005 gives
    // 0.5 plus half a millisecond in days.
    return LocalMoment{date, microsOfDay / (kMsPerDay * 1000.0)};
}

}  // namespace tessora
