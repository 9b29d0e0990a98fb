#pragma once
// Lives on the thread that created a mixer channel and hands the update thread's notifications
// (the end of the file, a failed refill) over to it, one posted event each.

#include <QEvent>
#include <QObject>

namespace tessora {

class TSoundMixerChannel;

class ChannelNotifier : public QObject {
public:
    explicit ChannelNotifier(TSoundMixerChannel* channel) : channel_(channel) {}
    bool event(QEvent* event) override;

private:
    TSoundMixerChannel* channel_;
};

}  // namespace tessora
