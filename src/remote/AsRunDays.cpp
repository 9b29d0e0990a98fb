/*
 * Keeps each requested day's as-run report under one mutex. Take answers from a result that is
 * still fresh, or starts one detached reader thread for the day and returns nothing. The thread
 * holds its own reference to the shared state, so it may finish after the owner is gone. It writes
 * its result, the read time and the cleared reading flag back under the same lock.
 */
#include "remote/AsRunDays.h"

#include "lists/FileError.h"
#include "remote/RemoteJson.h"

#include <QHash>

#include <mutex>
#include <thread>

namespace tessora {

struct TAsRunDays::Shared {
    struct Day {
        std::optional<Result> result;
        qint64 readAtMs = 0;
        bool reading = false;
    };
    std::mutex mutex;
    QHash<QDate, Day> days;
};

TAsRunDays::TAsRunDays() : shared_(std::make_shared<Shared>()) {}

std::optional<TAsRunDays::Result> TAsRunDays::Take(const QDate& date, qint64 nowMs, const std::vector<ChannelConfig>& channels,
                                                   const QString& asrunFolder,
                                                   std::shared_ptr<const StationCalendar> calendar) {
    std::lock_guard lock(shared_->mutex);
    // A new date that would pass kMaxDays drops every entry not being read, fresh results
    // included. Entries being read stay, because their thread writes back into the map.
    if (!shared_->days.contains(date) && shared_->days.size() >= kMaxDays) {
        // Room for this one: drop what is not being read.
        for (auto it = shared_->days.begin(); it != shared_->days.end();)
            it = it->reading ? std::next(it) : shared_->days.erase(it);
    }
    Shared::Day& day = shared_->days[date];
    // readAtMs is the nowMs of the request that started the reading, not the time it finished.
    // With kKeepMs 10000, a reading started at 0 is served until a request at 9999 and read again
    // from 10000 on.
    if (day.result && nowMs - day.readAtMs < kKeepMs) return day.result;
    if (!day.reading) {
        day.reading = true;
        std::thread([shared = shared_, date, channels, asrunFolder, calendar = std::move(calendar), nowMs] {
            Result result;
            try {
                result.Json = AsRunJson(date, ReportStationDay(channels, date, asrunFolder, calendar.get()), LocalMoment::Now());
            } catch (const EFileError& e) {
                // A file error becomes the answer itself, with Failed set, and is kept for kKeepMs
                // like a good report.
                result.Json = QJsonObject{{"error", e.Path + ": " + e.Message}};
                result.Failed = true;
            }
            std::lock_guard lock(shared->mutex);
            Shared::Day& day = shared->days[date];
            day.result = std::move(result);
            day.readAtMs = nowMs;
            day.reading = false;
        }).detach();
    }
    return std::nullopt;
}

}  // namespace tessora
