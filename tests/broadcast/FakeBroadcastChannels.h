/*
 * Implements TBroadcastChannels over a vector of plain Channel records, so tests can set play
 * states directly and inspect what a window or session did to each channel. Reads return the
 * record's fields and log nothing, while each command writes the record and then appends one line
 * to `log`, such as "take 0 /a.wav loop", "give 1", "state 1 2", "file 0 f" or "loop 0 on". Tests
 * clear `log` between steps and compare the exact sequence of lines. Callers must keep every index
 * within the count given to the constructor.
 */
#pragma once
// Channels as the override windows see them, recording every command they are given.

#include "broadcast/BroadcastChannels.h"
#include "settings/ChannelFile.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace tessora::test {

class FakeBroadcastChannels : public TBroadcastChannels {
public:
    struct Channel {
        QString title;
        // A new channel plays unless the constructor is given another state.
        uint8_t state = PlayOn;
        bool taken = false;
        QString file;
        bool loop = false;
        QString holder;
    };

    // Channel i is titled with its 1-based number, so a count of 3 gives 通道1, 通道2 and 通道3, all in
    // the same starting state.
    explicit FakeBroadcastChannels(int count, uint8_t state = PlayOn) {
        for (int i = 0; i < count; ++i) {
            Channel channel;
            channel.title = QStringLiteral("通道%1").arg(i + 1);
            channel.state = state;
            channels.push_back(channel);
        }
    }

    int ChannelCount() const override { return int(channels.size()); }
    QString ChannelTitle(int index) const override { return channels[size_t(index)].title; }
    uint8_t ChannelPlayState(int index) const override { return channels[size_t(index)].state; }
    void SetChannelPlayState(int index, uint8_t state) override {
        channels[size_t(index)].state = state;
        // The state is logged as its stored number, so a stop on channel 1 appears as "state 1 2".
        log << QStringLiteral("state %1 %2").arg(index).arg(state);
    }
    void TakeOver(int index, const QString& file, bool loop, const QString& holder) override {
        channels[size_t(index)].holder = holder;
        Channel& c = channels[size_t(index)];
        c.taken = true;
        c.file = file;
        c.loop = loop;
        // An empty file still leaves its place in the line, which gives "take 0  once" with two
        // spaces.
        log << QStringLiteral("take %1 %2 %3").arg(index).arg(file).arg(loop ? "loop" : "once");
    }
    void SetOverrideFile(int index, const QString& file) override {
        channels[size_t(index)].file = file;
        log << QStringLiteral("file %1 %2").arg(index).arg(file);
    }
    void SetLoop(int index, bool loop) override {
        channels[size_t(index)].loop = loop;
        log << QStringLiteral("loop %1 %2").arg(index).arg(loop ? "on" : "off");
    }
    // A give-back clears the file, the loop and the taken flag but leaves the play state, so a
    // state set during a take-over remains after it.
    void GiveBack(int index) override {
        Channel& c = channels[size_t(index)];
        c.taken = false;
        c.file.clear();
        c.loop = false;
        log << QStringLiteral("give %1").arg(index);
    }

    std::vector<Channel> channels;
    QStringList log;
};

}  // namespace tessora::test
