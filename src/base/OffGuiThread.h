#pragma once
// The one way blocking work leaves the GUI thread. Anything that may wait on a file system or a
// network (a list on a share, a folder scan, a skin, a sound file's open) runs here, and its answer
// comes back on the caller's own thread as a queued call; nothing on the GUI thread ever waits
// for it. A caller that must not wait for ever names its patience: when the work has not answered
// by then it is told so (and decides what giving up means), and the answer is still handed over
// if it comes later, so a share that is merely slow is still read.

#include <QFuture>
#include <QFutureWatcher>
#include <QObject>
#include <QPromise>
#include <QTimer>

#include <chrono>
#include <exception>
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

namespace tessora {

// Where the work runs. The program gives every call a detached thread of its own: a call stuck in
// the kernel holds that thread alone, never one of a pool that later calls would queue behind, and
// nothing joins it, exit included. Tests run the work inline to keep simulated time deterministic.
class OffGuiRunner {
public:
    virtual ~OffGuiRunner() = default;
    virtual void Start(std::function<void()> work) = 0;
    // An inline runner has finished the work when Start returns; its answer is then given at once.
    virtual bool RunsInline() const { return false; }

    static OffGuiRunner& Detached();
    static OffGuiRunner& Inline();
};

// What the work gave: its value, or the exception it ended with (rethrown by Take).
template <typename T>
class OffGuiResult {
public:
    static OffGuiResult Of(T value) { OffGuiResult r; r.value_.emplace(std::move(value)); return r; }
    static OffGuiResult Failed(std::exception_ptr error) { OffGuiResult r; r.error_ = error; return r; }

    bool Failed() const { return error_ != nullptr; }
    T Take() {
        if (error_) std::rethrow_exception(error_);
        return std::move(*value_);
    }

private:
    std::optional<T> value_;
    std::exception_ptr error_;
};

struct OffGuiPatience {
    std::chrono::milliseconds after{0};  // zero: no patience, wait as long as it takes
    std::function<void()> onLate;        // on the caller's thread, once, if no answer came by then
};

// Runs `work` (which must own everything it touches) off the calling thread, then `done(result)`
// (an OffGuiResult of what `work` returns) on `context`'s thread. Nothing is delivered once
// `context` is gone.
template <typename Work, typename Done>
void RunOffGuiThread(QObject* context, Work work, Done done, OffGuiPatience patience = {},
                     OffGuiRunner& runner = OffGuiRunner::Detached()) {
    using T = std::invoke_result_t<Work>;
    static_assert(!std::is_void_v<T>, "the work answers with a value");

    auto promise = std::make_shared<QPromise<OffGuiResult<T>>>();
    QFuture<OffGuiResult<T>> future = promise->future();
    promise->start();
    runner.Start([promise, work = std::move(work)]() mutable {
        try {
            promise->addResult(OffGuiResult<T>::Of(work()));
        } catch (...) {
            promise->addResult(OffGuiResult<T>::Failed(std::current_exception()));
        }
        promise->finish();
    });
    if (runner.RunsInline()) {
        done(future.takeResult());
        return;
    }
    auto* watcher = new QFutureWatcher<OffGuiResult<T>>(context);
    QObject::connect(watcher, &QFutureWatcherBase::finished, context,
                     [watcher, done = std::move(done)]() mutable {
                         watcher->deleteLater();
                         done(watcher->future().takeResult());
                     });
    if (patience.after.count() > 0 && patience.onLate) {
        // Precise: a coarse timer of two seconds or more may fire up to 5 % early.
        QTimer::singleShot(patience.after, Qt::PreciseTimer, watcher, [watcher, onLate = std::move(patience.onLate)] {
            if (!watcher->isFinished()) onLate();
        });
    }
    watcher->setFuture(future);
}

}  // namespace tessora
