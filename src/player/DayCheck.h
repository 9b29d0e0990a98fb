#pragma once
// The station's own pre-flight check: the current day's at start and again just after each
// midnight, each problem written to the as-run log as an `error` event, so that the morning's
// log says what will not sound. The check reads the disk, so it runs off the GUI thread.

#include "asrun/AsRunEvent.h"
#include "player/PreflightCheck.h"
#include "base/OffGuiThread.h"

#include <QObject>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace tessora {

// The events that tell the as-run log of the findings of a check made at `when`.
std::vector<AsRunEvent> CheckEvents(const std::vector<CheckFinding>& findings, const LocalMoment& when);

class TDayCheck {
public:
    // `sink` is called on the check's thread and must stay callable after this object is gone
    // (TAsRunLog::Writer is). `environment` is asked on the GUI thread, once per check.
    using Sink = std::function<void(const AsRunEvent& event)>;
    TDayCheck(std::function<CheckEnvironment()> environment, Sink sink,
              OffGuiRunner& runner = OffGuiRunner::Detached());
    // A check in progress is left to finish alone: it holds its own share of what it uses.
    ~TDayCheck() = default;
    TDayCheck(const TDayCheck&) = delete;
    TDayCheck& operator=(const TDayCheck&) = delete;

    // GUI thread, from a clock that ticks often (the station's second). Starts the check of
    // now's date for `channels` at the first call and at the first call on a new date; true
    // when it started one. A check still running delays the next until it is done.
    bool Tick(const std::function<std::vector<ChannelConfig>()>& channels, const LocalMoment& now);
    // A check is in progress (its last event may still be on its way to the sink until it ends).
    bool Busy() const { return busy_ && *busy_; }

private:
    std::function<CheckEnvironment()> environment_;
    Sink sink_;
    OffGuiRunner& runner_;
    QObject context_;  // RunOffGuiThread's: the check answers nothing, its sink has had it all
    QDate checkedDate_;
    std::shared_ptr<std::atomic<bool>> busy_;  // the check's thread clears it when it is done
};

}  // namespace tessora
