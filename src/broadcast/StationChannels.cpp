/*
 * Gives the override windows the station's channels by passing each call through to the TStation
 * with the same index.
 */
#include "broadcast/StationChannels.h"

#include "player/Station.h"

namespace tessora {

int TStationChannels::ChannelCount() const { return station_.ChannelCount(); }

QString TStationChannels::ChannelTitle(int index) const {
    const TListPlayer* channel = station_.Player(index);
    // Player may give null; such a channel reads as an empty title.
    return channel ? channel->Title : QString();
}

uint8_t TStationChannels::ChannelPlayState(int index) const {
    const TListPlayer* channel = station_.Player(index);
    // A null player reads as PlayStopped, so a session treats that channel as stopped and never as
    // playing.
    return channel ? channel->PlayState : uint8_t(PlayStopped);
}

void TStationChannels::SetChannelPlayState(int index, uint8_t state) { station_.SetPlayState(index, state); }

void TStationChannels::TakeOver(int index, const QString& file, bool loop, const QString& holder) {
    station_.TakeOver(index, file, loop, holder);
}

void TStationChannels::SetOverrideFile(int index, const QString& file) { station_.SetOverrideFile(index, file); }

void TStationChannels::SetLoop(int index, bool loop) { station_.SetLoop(index, loop); }

void TStationChannels::GiveBack(int index) { station_.GiveBack(index); }

}  // namespace tessora
