#pragma once
// What a channel's panel says: one function from the player's state to its texts, so that the
// window's panel, the station's record of it and any reader without a window say the same.

#include "lists/Calendar.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace tessora {

struct PanelTexts {
    QString Caption;
    QString ListLabel;
    QString FileLabel;
    int Left = 0, Right = 0;  // the level gauges, 0..100
};

// The player's state as far as its panel's texts go.
struct PanelState {
    QString Title;
    std::optional<QString> ChannelError;  // set: the player has no sound channel, for this reason
    uint8_t PlayMode = 0;                 // ListMode or ManualMode
    uint8_t PlayState = 0;                // PlayOn, PlayPaused or PlayStopped
    QString TakenBy;                      // the override holding the channel, if named
    QString ManualFile;
    QString ItemTitle;                    // the current item's
    QString ItemSource;
    QString OpenFile;                     // the file open on the sound channel
    QString DayListFile;
    std::optional<CalendarRule> DayRule;
    bool ListDamaged = false;
    QString CalendarTrouble;
    bool WaitingForOutputs = false;
    bool OnDefaultOutputInstead = false;
    struct Failure {
        QString path;
        QString message;
    };
    std::optional<Failure> ShownFailure;  // set: the panel shows this failure
};

// The caption, list label and file label (the levels are measured, not derived: left at 0). With
// no sound channel only the caption says anything.
PanelTexts PanelTextsOf(const PanelState& state);

}  // namespace tessora
