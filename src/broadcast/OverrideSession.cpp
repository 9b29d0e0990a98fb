/*
 * Keeps a taken flag per channel, with the play state each had when taken, and turns taking and
 * giving back into the channels' TakeOver and GiveBack. SetFile, TogglePlay, Stop and KeepLooping
 * walk only the taken channels, in index order. The channel count is fixed at construction. Both
 * the destructor and GiveBackAll go through SetTaken, so an alarm restores every saved state.
 */
#include "broadcast/OverrideSession.h"

#include "settings/ChannelFile.h"

namespace tessora {

TOverrideSession::TOverrideSession(TBroadcastChannels& channels, QString file, TOverrideKind kind)
    : channels_(channels),
      file_(std::move(file)),
      kind_(kind),
      taken_(size_t(std::max(0, channels.ChannelCount())), false),
      stateBefore_(taken_.size(), PlayOn) {}

TOverrideSession::~TOverrideSession() { GiveBackAll(); }

bool TOverrideSession::IsTaken(int index) const { return index >= 0 && index < ChannelCount() && taken_[size_t(index)]; }

void TOverrideSession::SetTaken(int index, bool taken) {
    // An out-of-range index, or asking for the state a channel already has, returns at once, so
    // repeated toggles and GiveBackAll on free channels do nothing.
    if (index < 0 || index >= ChannelCount() || taken_[size_t(index)] == taken) return;
    taken_[size_t(index)] = taken;
    const bool alarm = kind_ == TOverrideKind::Alarm;
    if (taken) {
        stateBefore_[size_t(index)] = channels_.ChannelPlayState(index);
        channels_.TakeOver(index, file_, alarm, alarm ? QStringLiteral("告警") : QStringLiteral("全呼"));
        // An alarm that stays silent where someone had stopped a channel is no alarm.
        if (alarm && stateBefore_[size_t(index)] != PlayOn) channels_.SetChannelPlayState(index, PlayOn);
    } else {
        channels_.GiveBack(index);
        // Only a state other than PlayOn is put back: an alarm channel paused when taken plays
        // during the alarm and is paused again here, while one that was playing is left as
        // GiveBack leaves it.
        if (alarm && stateBefore_[size_t(index)] != PlayOn) channels_.SetChannelPlayState(index, stateBefore_[size_t(index)]);
    }
}

void TOverrideSession::SetFile(const QString& file) {
    file_ = file;
    for (int i = 0; i < ChannelCount(); ++i)
        if (taken_[size_t(i)]) channels_.SetOverrideFile(i, file_);
}

std::optional<uint8_t> TOverrideSession::TogglePlay() {
    std::optional<uint8_t> last;
    for (int i = 0; i < ChannelCount(); ++i) {
        if (!taken_[size_t(i)]) continue;
        // Each taken channel flips on its own: with channel 0 playing and channel 2 paused, 0
        // becomes paused, 2 becomes PlayOn, and PlayOn is returned.
        const uint8_t next = channels_.ChannelPlayState(i) == PlayOn ? uint8_t(PlayPaused) : uint8_t(PlayOn);
        channels_.SetChannelPlayState(i, next);
        last = next;
    }
    return last;
}

bool TOverrideSession::AnyPlaying() const {
    for (int i = 0; i < ChannelCount(); ++i)
        if (taken_[size_t(i)] && channels_.ChannelPlayState(i) == PlayOn) return true;
    return false;
}

bool TOverrideSession::Stop() {
    bool any = false;
    for (int i = 0; i < ChannelCount(); ++i) {
        if (!taken_[size_t(i)] || channels_.ChannelPlayState(i) == PlayStopped) continue;
        channels_.SetChannelPlayState(i, PlayStopped);
        any = true;
    }
    return any;
}

void TOverrideSession::KeepLooping() {
    // Channels given back are left alone: a timetable item that loops must go on looping.
    if (kind_ != TOverrideKind::Alarm) return;
    for (int i = 0; i < ChannelCount(); ++i)
        if (taken_[size_t(i)]) channels_.SetLoop(i, true);
}

void TOverrideSession::GiveBackAll() {
    for (int i = 0; i < ChannelCount(); ++i) SetTaken(i, false);
}

}  // namespace tessora
