#pragma once
// What the main window's offscreen tests share: a station in a folder of its own whose sound
// channels are fakes, a password store in memory and a power-off that does nothing.

#include "PlayerTestSupport.h"
#include "player/Station.h"
#include "settings/ChannelFile.h"
#include "settings/ShutdownCheck.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace tessora::test {

class NoPowerOff : public PowerOff {
public:
    void Request() override {}
};

class MemoryPasswords : public PasswordStore {
public:
    explicit MemoryPasswords(QString password) : password_(std::move(password)) {}
    std::optional<QString> Read() override { return password_; }
    bool Write(const QString&) override { return true; }

private:
    QString password_;
};

// Writes `folder`'s channel file with `count` channels titled 通道1, 通道2, …; `adjust` may change
// each before it is written.
inline void WriteFakeChannels(const QString& folder, int count,
                              const std::function<void(ChannelConfig&, int index)>& adjust = {}) {
    std::vector<ChannelConfig> configs;
    for (int i = 0; i < count; ++i) {
        ChannelConfig c;
        c.Title = QString("通道%1").arg(i + 1);
        if (adjust) adjust(c, i);
        configs.push_back(c);
    }
    TChannelFile().SaveChannels(folder + "tessora.cfg", configs);
}

// A station on `folder` whose every sound channel is a FakeChannel, each added to `channels` as
// it is made.
inline std::unique_ptr<TStation> FakeChannelStation(const QString& folder, PasswordStore& passwords,
                                                    std::vector<FakeChannel*>& channels) {
    return std::make_unique<TStation>(folder, passwords, [&channels](int, int) {
        auto channel = std::make_unique<FakeChannel>();
        channels.push_back(channel.get());
        return channel;
    });
}

}  // namespace tessora::test
