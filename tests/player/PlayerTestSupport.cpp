/*
 * Implements the test doubles declared alongside: a panel that records what it is shown, a sound
 * channel that plays in simulated time, and a one-channel player driven by a stepped clock.
 * FakeChannel keeps one open file, a play state and a position. Advance moves the position and, at
 * the file's end, stops, rewinds and calls OnEnd, or holds the end back for DeliverHeldEnds.
 * OpenAsync leaves an open pending until FinishOpen completes it. FinishOpen is called after each
 * OnePlayer tick, after each delivered end or read failure, and from a queued event when a
 * QCoreApplication exists. OnePlayer gives its TListPlayer a FakeChannel through the channel
 * factory and a Clock that reads the same simulated milliseconds that RunUntil steps.
 */
#include "PlayerTestSupport.h"

#include "lists/DateTimeValue.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <utility>

namespace tessora::test {

// Keeps the writing thread's id as well as the text, so a test can check which thread set the
// caption.
void FakePanel::SetCaption(const QString& text) {
    caption = text;
    ++captionWrites;
    writerThread = std::this_thread::get_id();
}

// Each event is stamped with clockMs, which OnePlayer::RunUntil copies in before every tick, and
// with the position at that moment.
void FakeChannel::Log(const QString& what, const QString& file) { events.push_back({clockMs, what, file, position_}); }

// Brings the channel back to no file, stopped, rewound, not looping and at volume 0. Open runs it
// first, so every file starts from this state. A held end notice is dropped with the file it
// belonged to.
void FakeChannel::Close() {
    fileName_.clear();
    state_ = Stopped;
    ended_ = false;
    heldEnds = 0;  // a notice of the file closed is no news for the next one
    position_ = 0;
    loop_ = false;
    volume_ = 0;
}

// An empty name only closes, and logs an "Open" with no file; OpenAsync uses this to drop the
// current file. The attempt is counted before the missing/unreadable checks, so failed opens show
// in OpenAttempts but never in events. A throw leaves the channel closed, because Close already
// ran. A name not in `files` opens as a default FakeFile (20000 ms, 44100 Hz, 2 channels, 16
// bits).
void FakeChannel::Open(const QString& fileName) {
    Close();
    opening_.clear();  // abandons a pending open
    openDone_ = nullptr;
    if (fileName.isEmpty()) {
        Log("Open", fileName);
        return;
    }
    ++attempts[fileName];
    if (missing.contains(fileName)) throw std::runtime_error("File not found");
    if (unreadable.contains(fileName)) throw std::runtime_error("Unsupported file format.");
    file_ = files.value(fileName);
    fileName_ = fileName;
    Log("Open", fileName);
}

// The current file is closed and any earlier pending open dropped before the new one is recorded.
// Each call bumps openGeneration_, so a queued delivery from an earlier call finds a different
// generation and does nothing. The weak_ptr to alive_ stops a delivery that arrives after the
// channel is destroyed. Without a QCoreApplication nothing is queued, and only an explicit
// FinishOpen completes the open.
void FakeChannel::OpenAsync(const QString& fileName, std::function<void(const TOpenResult&)> done,
                            std::optional<TOpenResult> knownFailure) {
    Open(QString());
    opening_ = fileName;
    openDone_ = std::move(done);
    knownFailure_ = std::move(knownFailure);
    if (!QCoreApplication::instance()) return;
    const uint64_t generation = ++openGeneration_;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [this, generation, alive = std::weak_ptr<bool>(alive_)] {
            if (alive.lock() && generation == openGeneration_) FinishOpen();
        },
        Qt::QueuedConnection);
}

// Does nothing when no open is pending. holdOpens blocks only a successful completion: an explicit
// `error` still completes the open. The name and callback are taken out before Open runs, because
// Open clears both. This also means a callback that starts another OpenAsync is not undone
// afterwards. The callback gets both successes and failures; an exception from Open becomes
// result.error.
void FakeChannel::FinishOpen(const QString& error) {
    if (opening_.isEmpty() || (holdOpens && error.isEmpty())) return;
    TOpenResult result;
    result.fileName = std::exchange(opening_, QString());
    result.stamp = TFileStamp::Of(result.fileName);
    result.error = error;
    const auto done = std::exchange(openDone_, nullptr);
    if (error.isEmpty()) {
        try {
            // A known failure whose file stamp still matches fails again with its own message,
            // without trying the file.
            if (knownFailure_ && knownFailure_->stamp == result.stamp) throw std::runtime_error(knownFailure_->error.toStdString());
            Open(result.fileName);
        } catch (const std::exception& e) {
            result.error = QString::fromUtf8(e.what());
        }
    }
    if (done) done(result);
}

// Already playing is a quiet no-op, with no event logged. noDevice is checked only when play would
// really start. Starting play clears `ended_` and any held end notices.
void FakeChannel::Play() {
    if (fileName_.isEmpty()) throw std::runtime_error("No file opened");
    if (state_ == Playing) return;
    if (noDevice) throw std::runtime_error("No sound driver is available for use.");
    state_ = Playing;
    ended_ = false;
    heldEnds = 0;  // as the mixer channel: the owner has moved on from an earlier end
    Log("Play", fileName_);
}

// Only a playing channel pauses; a paused or stopped one is left alone and nothing is logged.
void FakeChannel::Pause() {
    if (fileName_.isEmpty()) throw std::runtime_error("No file opened");
    if (state_ != Playing) return;
    state_ = Paused;
    Log("Pause", fileName_);
}

// Unlike Play and Pause, Stop with no file open returns quietly instead of throwing.
void FakeChannel::Stop() {
    if (fileName_.isEmpty()) return;
    state_ = Stopped;
    ended_ = false;
    position_ = 0;
    Log("Stop", fileName_);
}

// Returns 0 unless time passed while playing since the last call, and clears that mark. `sound` is
// read as little-endian signed 16-bit samples, and an odd trailing byte is ignored. For example,
// bytes 0x00 0x80 give -32768, so 1.0; bytes 0xFF 0x7F give 32767, just under 1.0.
float FakeChannel::TakeOutputPeak() {
    if (!std::exchange(soundSent, false)) return 0;
    int loudest = 0;
    for (size_t i = 0; i + 1 < sound.size(); i += 2)
        loudest = std::max(loudest, std::abs(int(int16_t(uint16_t(sound[i]) | uint16_t(sound[i + 1]) << 8))));
    return float(loudest) / 32768;
}

// Only a playing channel moves, and a zero step does not count as sound sent. Example: length
// 20000, position 19750, step 500 gives 20250. Looping wraps it to 250; otherwise the channel
// stops, rewinds, logs "End" and calls OnEnd, or holds the notice. Reaching exactly the length
// counts as the end.
void FakeChannel::Advance(uint32_t ms) {
    if (state_ != Playing) return;
    if (ms > 0) soundSent = true;
    position_ += ms;
    if (position_ < file_.length) return;
    if (loop_) {
        position_ %= file_.length;
        return;
    }
    state_ = Stopped;
    ended_ = true;
    position_ = 0;
    Log("End", fileName_);
    if (holdEnds) {
        ++heldEnds;
    } else if (OnEnd) {
        OnEnd();
        FinishOpen();  // the next file, as the event loop would deliver it
    }
}

// Each held end gets its own OnEnd and then FinishOpen, in order. The count still drains to 0 when
// OnEnd is unset.
void FakeChannel::DeliverHeldEnds() {
    for (; heldEnds > 0; --heldEnds) {
        if (OnEnd) OnEnd();
        FinishOpen();  // the next file, as the event loop would deliver it
    }
}

// Unlike a natural end, `ended_` stays false and the file stays open, so FileName still names it
// after the error.
void FakeChannel::FailWhilePlaying(const QString& message) {
    state_ = Stopped;
    position_ = 0;
    Log("Error", fileName_);
    if (OnError) OnError(message);
    FinishOpen();
}

// An offset at or past the end returns empty data and does not mark the buffer lent. Example: 1000
// bytes, offset 900, count 400, splitAt 60 gives 100 available, 60 in Data1 from byte 900 and 40
// in Data2 from byte 960. With the default splitAt everything lands in Data1.
TPlayingData FakeChannel::GetPlayingData(uint32_t offset, uint32_t count) {
    lastAsked = count;
    TPlayingData data;
    if (offset >= sound.size()) return data;
    const uint32_t available = std::min<uint32_t>(count, uint32_t(sound.size()) - offset);
    const uint32_t first = std::min(available, splitAt);
    data.Data1 = sound.data() + offset;
    data.Length1 = first;
    if (available > first) {
        data.Data2 = sound.data() + offset + first;
        data.Length2 = available - first;
    }
    lent = true;
    return data;
}

std::vector<ChannelEvent> FakeChannel::Events(const QString& what) const {
    std::vector<ChannelEvent> found;
    std::copy_if(events.begin(), events.end(), std::back_inserter(found),
                 [&](const ChannelEvent& e) { return e.what == what; });
    return found;
}

// Only opens that passed the missing/unreadable checks were logged, so these are the successful
// ones.
std::vector<int64_t> FakeChannel::OpensOf(const QString& file) const {
    std::vector<int64_t> times;
    for (const ChannelEvent& e : events)
        if (e.what == "Open" && e.file == file) times.push_back(e.atMs);
    return times;
}

// The clock starts one tick early, so the first RunUntil step lands exactly on `phaseMs`, e.g. 250
// ms past midnight.
OnePlayer::OnePlayer(QDate day, int64_t phaseMs) : firstDay(day), clockMs_(phaseMs - kTickMs) {
    player.Title = QStringLiteral("一号");
    // The file system answers within the tick, so that simulated time stays deterministic.
    player.SetRunner(OffGuiRunner::Inline());
    player.SetPanel(&panel);
    // The player owns the channel; only a raw pointer is kept here, set when the player calls the
    // factory.
    player.CreateChannel(0, [this](int, int) {
        auto fake = std::make_unique<FakeChannel>();
        channel = fake.get();
        return fake;
    });
    // Index -1 marks no current item, so the first tick chooses one.
    player.CurrentItem.Index = -1;
    // The player reads time only through this clock, so RunUntil and JumpTo fully control what it
    // sees.
    player.Clock = [this] { return Moment(); };
}

// Whole days come from integer division of the simulated milliseconds, and the rest becomes the
// time-of-day fraction. Example: 90,000,000 ms is firstDay + 1, with 3,600,000 ms left over.
LocalMoment OnePlayer::Moment() const {
    LocalMoment moment;
    moment.date = firstDay.addDays(clockMs_ / kMsPerDayInt);
    moment.timeOfDay = double(clockMs_ % kMsPerDayInt) / kMsPerDay;
    return moment;
}

// Resetting the index makes the player choose again from the new items on its next tick.
void OnePlayer::SetDayList(std::vector<PlayItem> items, const QString& file) {
    player.DayList.Items = std::move(items);
    player.DayListFile = file;
    player.CurrentItem.Index = -1;
}

// Start and end are divided by kMsPerDay, the same form Moment uses for timeOfDay, so list times
// and the clock compare directly.
PlayItem Item(int index, const QString& title, int64_t startMs, int64_t endMs, const QString& source, uint8_t kind,
              uint8_t loop, int32_t playOrder) {
    PlayItem item;
    item.Index = index;
    item.Title = title;
    item.StartTime = double(startMs) / kMsPerDay;
    item.EndTime = double(endMs) / kMsPerDay;
    item.Source = source;
    item.Kind = kind;
    item.Loop = loop;
    item.PlayOrder = playOrder;
    return item;
}

}  // namespace tessora::test
