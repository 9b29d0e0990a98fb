#include "audio/ChannelNotifier.h"

#include "audio/ChannelCore.h"
#include "audio/SoundMixerChannel.h"

#include <QCoreApplication>
#include <QtDebug>

namespace tessora {

namespace {

const QEvent::Type kNotifyEvent = QEvent::Type(QEvent::registerEventType());

}  // namespace

bool ChannelNotifier::event(QEvent* event) {
    if (event->type() == kNotifyEvent) {
        channel_->DeliverNotifications();
        return true;
    }
    return QObject::event(event);
}

void ChannelCore::PostNotification() {
    // A bare event made by Qt itself: the channel's own data crosses over under pendingMutex_.
    // Posted under ownerMutex_: the channel clears notifier_ under it before freeing it.
    std::lock_guard lock(ownerMutex_);
    if (notifier_) QCoreApplication::postEvent(notifier_, new QEvent(kNotifyEvent));
}

void ChannelCore::TakeNotification(QString& error, bool& ended) {
    std::lock_guard pending(pendingMutex_);
    if (!pendingErrors_.isEmpty()) {
        error = pendingErrors_.takeFirst();
    } else if (pendingEnds_ > 0) {
        --pendingEnds_;
        ended = true;
    }
}

void TSoundMixerChannel::DeliverNotifications() {
    // One notification per event, and the handler called last: it may free the channel.
    QString error;
    bool ended = false;
    core_->TakeNotification(error, ended);
    if (!error.isEmpty()) {
        if (OnError)
            OnError(this, error);
        else
            qWarning("tessora: sound channel stopped: %s", qPrintable(error));
    } else if (ended && OnEnd) {
        OnEnd(this);
    }
}

}  // namespace tessora
