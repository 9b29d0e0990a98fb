/*
 * Gathers the station's tokens, today's as-run report with its counts, and now and then a
 * pre-flight check, on a detached worker thread, and publishes each result as an unchanging
 * snapshot. Refresh runs on the GUI thread. It builds a FactsRequest from the station and decides
 * whether this round also checks, then hands the request and the previous snapshot to a thread.
 * The object and each thread share one Shared block under its mutex. The running flag lets one
 * gathering run at a time, and the started and finished counters let WaitForFresh recognise a
 * gathering begun after its call. Start must be called before the timer drives Refresh.
 */
#include "remote/StationFacts.h"

#include "lists/FileError.h"
#include "player/Station.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>

#include <thread>

namespace tessora {

// Both the object and every worker thread hold this block through a shared_ptr, so a thread that
// outlives the object still writes into live memory.
struct TStationFacts::Shared {
    mutable std::mutex mutex;
    // Starts as an empty StationFacts, so Current never returns null, even before the first
    // gathering ends.
    std::shared_ptr<const StationFacts> facts = std::make_shared<StationFacts>();
    bool running = false;
    quint64 finished = 0;  // gatherings finished so far
    // Raised under the mutex when Refresh claims the running slot; WaitForFresh waits until
    // finished reaches the value read at its call plus one.
    quint64 started = 0;
};

StationFacts GatherFacts(const FactsRequest& request, const StationFacts& previous) {
    // Starting from the previous facts keeps whatever this request does not renew: Problems and
    // CheckedDate when Check is false, and the last good report fields when the report read fails.
    StationFacts facts = previous;
    try {
        facts.Tokens = ReadTokens(request.StationFolder + kTokenFileName);
        facts.TokensRead = true;
        facts.TokenError.clear();
    } catch (const EFileError& e) {
        // A file that cannot be read opens nothing: no token is better than a stale one.
        facts.Tokens.clear();
        facts.TokensRead = false;
        facts.TokenError = e.Path + ": " + e.Message;
    }
    try {
        const StationReport today = ReportStationDay(request.Channels, request.Now.date, request.StationFolder + kAsRunFolderName,
                                                        request.Calendar.get());
        facts.Today = TotalsOf(today.Report, today.Date, request.Now);
        facts.Counts = CountByChannel(today, int(request.Channels.size()), request.Now);
        facts.ReportRead = true;
        facts.Day = std::make_shared<const StationReport>(today);
        // A report can succeed while some channels fail: their messages are joined into
        // ReportError while ReportRead is set true.
        facts.ReportError = today.Unreadable.join(QStringLiteral("; "));
    } catch (const EFileError& e) {
        // On a failed log read, ReportRead, Today, Counts and Day keep their previous values; only
        // the error text is new.
        facts.ReportError = e.Path + ": " + e.Message;
    }
    if (request.Check) {
        facts.Problems.clear();
        // Checks Now's date and the day after, so a Now on the last day of a month checks that day
        // and the first of the next; each finding carries its date.
        for (const QDate date : {request.Now.date, request.Now.date.addDays(1)})
            for (CheckFinding& f : CheckStation(request.Channels, date, request.Environment))
                facts.Problems.push_back({date, std::move(f)});
        facts.CheckedDate = request.Now.date;
    }
    return facts;
}

TStationFacts::TStationFacts(TStation& station, std::function<CheckEnvironment()> environment, QObject* parent)
    : QObject(parent), station_(station), environment_(std::move(environment)), shared_(std::make_shared<Shared>()) {
    // Each timeout calls Refresh, which returns at once while a gathering runs, so a slow disk
    // never piles up threads.
    timer_.setInterval(kRefreshMs);
    connect(&timer_, &QTimer::timeout, this, &TStationFacts::Refresh);
}

// A gathering still reading a slow disk holds its own share of the state and ends alone.
TStationFacts::~TStationFacts() = default;

void TStationFacts::Start() {
    // Refreshing before starting the timer means the first facts do not wait a full kRefreshMs.
    Refresh();
    timer_.start();
}

std::shared_ptr<const StationFacts> TStationFacts::Current() const {
    std::lock_guard lock(shared_->mutex);
    // Returns the pointer, not a copy; the snapshot is const, so a caller may keep it while newer
    // ones replace it.
    return shared_->facts;
}

void TStationFacts::Refresh() {
    std::shared_ptr<const StationFacts> previous;
    {
        std::lock_guard lock(shared_->mutex);
        if (shared_->running) return;  // a disk that does not answer gets one gathering, not a pile
        shared_->running = true;
        ++shared_->started;
        // Taken under the same lock that claims the running flag, so the worker starts from the
        // last published snapshot.
        previous = shared_->facts;
    }
    FactsRequest request;
    request.StationFolder = station_.ProgramFolder();
    request.Channels = station_.ChannelConfigs();
    request.Now = LocalMoment::Now();
    request.Calendar = station_.Calendar();
    // Wall-clock milliseconds time the check interval; with kRefreshMs 2000 and kCheckEveryMs
    // 300000, a steady station runs the check on about one refresh in 150.
    const qint64 nowMs = QDateTime::currentMSecsSinceEpoch();
    // Again at once when the channels change: the first gathering may come before they are loaded.
    request.Check = lastCheckMs_ < 0 || nowMs - lastCheckMs_ >= kCheckEveryMs || lastCheckDate_ != request.Now.date ||
                    lastCheckedChannels_ != request.Channels;
    if (request.Check) {
        // The environment is asked for here, on the GUI thread, and the station's calendar is put
        // into it so that the check follows the same calendar as the report.
        request.Environment = environment_();
        request.Environment.Calendar = request.Calendar;
        // Recorded when the check is requested, not when it finishes, so a check that throws is
        // not retried before the next trigger.
        lastCheckedChannels_ = request.Channels;
        lastCheckMs_ = nowMs;
        lastCheckDate_ = request.Now.date;
    }
    // The lambda copies shared_ rather than this, so the state lives as long as the thread and the
    // thread touches nothing else of the object.
    std::thread([shared = shared_, request = std::move(request), previous = std::move(previous)] {
        StationFacts facts;
        try {
            facts = GatherFacts(request, *previous);
        } catch (const std::exception& e) {
            facts = *previous;
            facts.ReportError = QString::fromUtf8(e.what());
        }
        std::lock_guard lock(shared->mutex);
        shared->facts = std::make_shared<const StationFacts>(std::move(facts));
        shared->running = false;
        ++shared->finished;
    }).detach();
}

bool TStationFacts::WaitForFresh(int ms) {
    quint64 target;
    {
        std::lock_guard lock(shared_->mutex);
        // One that runs now may have read the disk before the caller's change: wait for the next.
        target = shared_->started + 1;
    }
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < ms) {
        // Called on each pass so that the awaited gathering starts as soon as the running one
        // ends; calls made while one runs return at once.
        Refresh();
        {
            std::lock_guard lock(shared_->mutex);
            if (shared_->finished >= target) return true;
        }
        // Serving events keeps the timer and other GUI work alive during the wait, and the short
        // sleep keeps the loop from spinning.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Reached when ms elapse first; an ms of zero or less returns false without starting anything.
    return false;
}

}  // namespace tessora
