#pragma once
// The largest gap between two turns of the event loop while it runs: a test of work moved off the
// owner's thread checks with it that the owner's thread never waited.

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <algorithm>

namespace tessora::test {

struct LoopWatch {
    // The waits these tests catch last seconds (an open given up after 5 s, or for ever); a busy
    // machine can hold a loop that never waited off the processor for some hundreds of ms.
    static constexpr qint64 kWaitedMs = 1500;
    bool Waited() const { return worstGapMs >= kWaitedMs; }

    LoopWatch() {
        QObject::connect(&timer, &QTimer::timeout, [this] {
            if (since.isValid()) worstGapMs = std::max(worstGapMs, since.elapsed());
            since.restart();
        });
        timer.start(20);
    }
    QTimer timer;
    QElapsedTimer since;
    qint64 worstGapMs = 0;
};

}  // namespace tessora::test
