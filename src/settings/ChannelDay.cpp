/*
 * Works out which day list a channel follows on a date and loads it. ChooseChannelDay asks the
 * station calendar for the rule governing the channel and reads the periodic list only when that
 * list decides the day; ChooseDay then picks the list. ChannelDayOf records why no list applies,
 * or loads the chosen one.
 */
#include "settings/ChannelDay.h"

#include "lists/PeriodicList.h"

namespace tessora {

DayChoice ChooseChannelDay(const ChannelConfig& channel, const QDate& date, const StationCalendar* calendar,
                           int channelNumber) {
    const CalendarRule* rule = calendar ? calendar->Governing(channelNumber, date) : nullptr;
    // A day the calendar decides by itself needs nothing of the periodic list.
    const bool periodicNeeded = !channel.PeriodicListFile.isEmpty() && (!rule || rule->Target == CalendarTarget::Base);
    // When the periodic list is not needed, an empty PeriodicList stands in, and nothing is read
    // from disk.
    const PeriodicList lines = periodicNeeded ? ReadPeriodicList(channel.PeriodicListFile) : PeriodicList();
    return ChooseDay(calendar, channelNumber, channel.PeriodicListFile, lines, channel.DayListFile, date);
}

ChannelDay ChannelDayOf(const ChannelConfig& channel, const QDate& date, const StationCalendar* calendar,
                        int channelNumber) {
    ChannelDay day;
    day.Choice = ChooseChannelDay(channel, date, calendar, channelNumber);
    day.ListFile = day.Choice.ListFile;
    if (day.ListFile.isEmpty()) {
        // A silenced day's reason names the calendar line and label of the rule that silenced it.
        if (day.Choice.Silent())
            day.NoListReason = QString("calendar line %1 silences the day (%2)").arg(day.Choice.Rule->Line).arg(day.Choice.Rule->Label);
        else if (channel.PeriodicListFile.isEmpty())
            day.NoListReason = QStringLiteral("the channel has no day list");
        else
            day.NoListReason = channel.PeriodicListFile + QStringLiteral(" names no day list for ") +
                               date.toString(QStringLiteral("yyyy-MM-dd ddd"));
    }
    // Only a named list is loaded; a day with no list keeps an empty List and its reason.
    if (!day.ListFile.isEmpty()) day.List.LoadFromFile(day.ListFile);
    return day;
}

}  // namespace tessora
