// The player's thread: it only loops, having each tick run on the GUI thread and pausing half a
// second after it. Nothing on the GUI thread ever waits for it: ending or destroying a player
// tells the loop to end and leaves its thread to finish alone, with its own share of what the two
// threads have in common.
#include "player/ListPlayer.h"

#include "player/Analysis.h"

#include <QMetaObject>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace tessora {

namespace {

constexpr auto kLoopPause = std::chrono::milliseconds(500);

}  // namespace

struct TListPlayer::Loop {
    std::mutex mutex;  // guards everything below
    std::condition_variable wake;
    TListPlayer* player = nullptr;  // null once the player has let go of the loop
    bool terminate = false;
    bool tickDone = false;

    // Queues `method` on the player, if it is still there. By name, so that the queued call
    // carries nothing of the loop's making. Called with `mutex` held: the player cannot be
    // destroyed meanwhile, and a call queued before it is is dropped with it.
    void Post(const char* method) {
        if (player) QMetaObject::invokeMethod(player, method, Qt::QueuedConnection);
    }

    void Run() {
        std::unique_lock lock(mutex);
        while (!terminate) {
            tickDone = false;
            // Like a blocking queued call, but one that the end of the player always wakes.
            Post("RunTickFromLoop");
            wake.wait(lock, [this] { return tickDone || terminate; });
            wake.wait_for(lock, kLoopPause, [this] { return terminate; });
        }
        Post("Teardown");
    }
};

TListPlayer::~TListPlayer() {
    if (loop_) {
        {
            std::lock_guard lock(loop_->mutex);
            loop_->terminate = true;
            loop_->player = nullptr;  // a Teardown it queued is dropped with this object
        }
        loop_->wake.notify_all();
    }
    analysis_.reset();
    channel_.reset();
}

void TListPlayer::Start() {
    if (loop_ || terminated_) return;
    loop_ = std::make_shared<Loop>();
    loop_->player = this;
    std::thread([loop = loop_] { loop->Run(); }).detach();
}

void TListPlayer::Terminate() {
    terminated_ = true;
    if (loop_) {
        {
            std::lock_guard lock(loop_->mutex);
            loop_->terminate = true;
        }
        loop_->wake.notify_all();
        return;
    }
    // A player that never ran has no loop to end: it is torn down all the same.
    if (!tornDown_) QMetaObject::invokeMethod(this, "Teardown", Qt::QueuedConnection);
}

void TListPlayer::RunTickFromLoop() {
    Tick();
    {
        std::lock_guard lock(loop_->mutex);
        loop_->tickDone = true;
    }
    loop_->wake.notify_all();
}

void TListPlayer::Teardown() {
    if (tornDown_) return;
    tornDown_ = true;
    // The loop has ended, or never ran: its thread, if any, only returns from here on.
    if (channel_) {
        try {
            StopChannel();
        } catch (const std::exception& e) {
            qWarning("tessora: stopping channel %s: %s", qPrintable(Title), e.what());
        }
    }
    analysis_.reset();
    channel_.reset();
    DayList.Clear();
    finished_ = true;
    // Last: a handler removes the panel (Panel() still names it) and may delete the player.
    emit Finished(this);
}

}  // namespace tessora
