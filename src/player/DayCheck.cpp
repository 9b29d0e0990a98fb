#include "player/DayCheck.h"

namespace tessora {

std::vector<AsRunEvent> CheckEvents(const std::vector<CheckFinding>& findings, const LocalMoment& when) {
    std::vector<AsRunEvent> events;
    events.reserve(findings.size());
    for (const CheckFinding& f : findings)
        events.push_back({when, f.Channel, f.Title, AsRunEventKind::Error, f.Item, f.ItemTitle, f.File,
                          f.Problem + QStringLiteral(": ") + f.Detail});
    return events;
}

TDayCheck::TDayCheck(std::function<CheckEnvironment()> environment, Sink sink, OffGuiRunner& runner)
    : environment_(std::move(environment)), sink_(std::move(sink)), runner_(runner) {}

bool TDayCheck::Tick(const std::function<std::vector<ChannelConfig>()>& channels, const LocalMoment& now) {
    if (now.date == checkedDate_ || Busy()) return false;
    checkedDate_ = now.date;
    busy_ = std::make_shared<std::atomic<bool>>(true);
    // The end is told by the check's own thread, not by an answer on this one: a caller that is
    // gone, or an event loop that does not run, never leaves the next check held back.
    RunOffGuiThread(
        &context_,
        [busy = busy_, sink = sink_, environment = environment_(), configs = channels(), now] {
            try {
                for (const AsRunEvent& event : CheckEvents(CheckStation(configs, now.date, environment), now))
                    sink(event);
            } catch (const std::exception& e) {
                sink({now, kStationChannel, QString(), AsRunEventKind::Error, std::nullopt, QString(), QString(),
                      QStringLiteral("the day's check failed: ") + QString::fromUtf8(e.what())});
            }
            *busy = false;
            return true;
        },
        [](OffGuiResult<bool>) {}, OffGuiPatience{}, runner_);
    return true;
}

}  // namespace tessora
