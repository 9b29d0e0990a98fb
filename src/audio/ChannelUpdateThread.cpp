/*
 * Runs the channel's update thread. RunUpdates sleeps on wakeEvent_, without limit while inactive
 * and for nextWaitMs_ while active. It then takes the channel lock for one Tick, whose exceptions
 * become a stop and a posted error. Tick checks the armed end of the file's data and refills the
 * ring at most once a period.
 */
#include "audio/ChannelCore.h"

#include <chrono>

namespace tessora {

namespace {

uint32_t TickCount() {
    using namespace std::chrono;
    // Cut to 32 bits: Tick only compares differences, which unsigned subtraction keeps right
    // across the wrap (now 5 after lastRefillTick_ 4294967295 gives 6).
    return uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

}  // namespace

void ChannelCore::Tick() {
    nextWaitMs_ = period_;
    if (endArmed_) {
        const int64_t distance = EndDistance(PlayCursor());
        // With a 1000-byte ring and the end at 500, cursor 480 gives 20; at cursor 520 EndDistance
        // gives 980, which is larger, so the end has passed.
        if (distance > lastEndDistance_) {
            // The cursor has passed the end of the file's data.
            Stop();
            ended_ = true;
            {
                std::lock_guard pending(pendingMutex_);
                ++pendingEnds_;
            }
            PostNotification();
            return;
        }
        lastEndDistance_ = distance;
        LookAgainAtTheEnd();
    }
    const uint32_t now = TickCount();
    if (now - lastRefillTick_ < period_) return;
    lastRefillTick_ = now;
    Refill();
}

void ChannelCore::StopAfterError(const QString& message) {
    // Whatever failed, the device must not go on replaying the ring.
    SetActive(false);
    if (buffer_) buffer_->Stop();
    state_ = Stopped;
    try {
        Stop();
    } catch (const std::exception&) {
        // the rewind failed as well; the first error is the one to report
    }
    {
        std::lock_guard pending(pendingMutex_);
        pendingErrors_ << message;
    }
    PostNotification();
}

void ChannelCore::RunUpdates() {
    for (;;) {
        {
            std::unique_lock wake(wakeMutex_);
            const auto woken = [this] { return wakeSignalled_ || terminate_; };
            if (!active_) {
                wakeEvent_.wait(wake, woken);
                wakeSignalled_ = false;
                if (terminate_) return;
                continue;
            }
            const bool signalled = wakeEvent_.wait_for(wake, std::chrono::milliseconds(nextWaitMs_.load()), woken);
            if (terminate_) return;
            // A wake from SetActive restarts the wait with a fresh nextWaitMs_ instead of ticking
            // at once.
            if (signalled) {
                wakeSignalled_ = false;
                continue;
            }
        }
        auto lock = TryLock();
        if (!lock || !active_) continue;
        try {
            try {
                Tick();
            } catch (const BufferLostSignal&) {
                HandleBufferLost();
            }
        } catch (const std::exception& e) {
            StopAfterError(QString::fromStdString(e.what()));
        }
    }
}

void ChannelCore::SetActive(bool active) {
    {
        std::lock_guard lock(wakeMutex_);
        active_ = active;
        if (active) wakeSignalled_ = true;
    }
    if (active) wakeEvent_.notify_all();
}

}  // namespace tessora
