/*
 * Opens a channel's file on a detached thread. OpenAsync numbers the job, admits it through the
 * shared ChannelOpens and runs ChannelOpenJob::Run off the owner's thread. The answer comes back
 * through the notifier's event loop to FinishOpen, which hands the reader and prefill to the core.
 * opens_->wanted holds the one generation still awaited, so a later open, AbandonOpen or
 * OpenTimedOut makes any earlier answer drop.
 */
#include "audio/ChannelOpen.h"

#include "audio/ChannelCore.h"
#include "audio/ChannelFormat.h"
#include "audio/ChannelNotifier.h"
#include "audio/SoundMixerChannel.h"
#include "base/OffGuiThread.h"

#include <QMetaObject>

#include <algorithm>
#include <chrono>
#include <exception>

namespace tessora {

using namespace channel_format;

namespace {

// Channels that keep this many opens stuck in a file system start no more.
constexpr size_t kMaxStuckOpens = 4;

}  // namespace

// For example, with four files already running a fifth is refused, and the same name is refused
// again with the time-out message, where a timeoutMs of 10000 reads as 10 seconds.
QString ChannelOpens::Admit(const QString& fileName, int timeoutMs) {
    std::lock_guard lock(mutex);
    // A file whose open is stuck is not tried again, and a channel holds only a few such opens.
    if (std::find(running.begin(), running.end(), fileName) != running.end())
        return QStringLiteral("The file is still opening after %1 seconds.").arg(timeoutMs / 1000);
    if (running.size() >= kMaxStuckOpens) return QStringLiteral("Too many files on this channel are still opening.");
    running.push_back(fileName);
    return {};
}

void ChannelOpens::Leave(const QString& fileName) {
    std::lock_guard lock(mutex);
    const auto at = std::find(running.begin(), running.end(), fileName);
    if (at != running.end()) running.erase(at);
}

ChannelOpenJob::ChannelOpenJob() = default;
ChannelOpenJob::~ChannelOpenJob() = default;

void ChannelOpenJob::Run(const ChannelOpens& opens) {
    try {
        // The stamp is taken first, so a failure already known for an unchanged file is answered
        // without opening it again.
        result.stamp = TFileStamp::Of(result.fileName);
        if (knownFailure && knownFailure->stamp == result.stamp) {
            result.error = knownFailure->error;
            return;
        }
        auto opened = std::make_unique<TAudioFileReader>(result.fileName);
        CheckPlayable(*opened);
        // The prefill is sized to a whole ring, then shrunk to what Read returned, so a file
        // shorter than the ring leaves a shorter prefill.
        prefill.resize(RingBytes(opened->WaveFormat(), ringMs));
        prefill.resize(opened->Read(prefill.data(), uint32_t(prefill.size())));
        reader = std::move(opened);
    } catch (const std::exception& e) {
        result.error = QString::fromUtf8(e.what());
        if (result.error.isEmpty()) result.error = QStringLiteral("unknown error");
    }
    // Given up or overtaken meanwhile: the reader closes here, off the owner's thread.
    if (opens.wanted != generation) {
        reader.reset();
        std::vector<uint8_t>().swap(prefill);
    }
}

void TSoundMixerChannel::OpenAsync(const QString& fileName, OpenDone done, std::optional<TOpenResult> knownFailure) {
    Open(QString());
    if (fileName.isEmpty()) return;
    auto job = std::make_shared<ChannelOpenJob>();
    job->generation = ++openGeneration_;
    job->ringMs = kBufferTime;
    job->result.fileName = fileName;
    job->knownFailure = std::move(knownFailure);
    openingFile_ = fileName;
    openDone_ = std::move(done);
    // wanted is set before Admit, so a refused job still matches in FinishOpen and its error is
    // delivered.
    opens_->wanted = job->generation;
    const QString refusal = opens_->Admit(fileName, kOpenTimeoutMs);
    if (!refusal.isEmpty()) {
        // Refused without a thread, and answered through the event loop all the same.
        job->result.error = refusal;
        // The call is queued rather than made here, so done never runs inside OpenAsync itself.
        QMetaObject::invokeMethod(notifier_.get(), [this, job] { FinishOpen(job); }, Qt::QueuedConnection);
        return;
    }
    const uint64_t generation = job->generation;
    // Its thread is detached: one stuck in the kernel holds up nothing, the program's end included.
    RunOffGuiThread(
        notifier_.get(),
        [job, opens = opens_] {
            job->Run(*opens);
            // The name stays counted until the thread really returns, even after a time-out:
            // Admit's stuck check rests on this.
            opens->Leave(job->result.fileName);
            return job;
        },
        [this, generation, fileName](OffGuiResult<std::shared_ptr<ChannelOpenJob>> answer) {
            std::shared_ptr<ChannelOpenJob> done;
            try {
                // Take rethrows whatever the thread's work threw; a fresh job with the same
                // generation then carries the error.
                done = answer.Take();
            } catch (...) {
                done = std::make_shared<ChannelOpenJob>();
                done->generation = generation;
                done->result.fileName = fileName;
                done->result.error = QStringLiteral("unknown error");
            }
            FinishOpen(std::move(done));
        },
        OffGuiPatience{std::chrono::milliseconds(kOpenTimeoutMs), [this, generation] { OpenTimedOut(generation); }});
}

void TSoundMixerChannel::AbandonOpen() {
    if (openingFile_.isEmpty()) return;
    opens_->wanted = 0;
    openingFile_.clear();
    openDone_ = nullptr;
}

void TSoundMixerChannel::FinishOpen(std::shared_ptr<ChannelOpenJob> job) {
    if (openingFile_.isEmpty() || job->generation != opens_->wanted) return;  // abandoned: dropped
    opens_->wanted = 0;
    openingFile_.clear();
    const OpenDone done = std::move(openDone_);
    openDone_ = nullptr;
    if (job->result.error.isEmpty() &&
        !core_->TakeOpened(job->reader, job->prefill, job->result.fileName, std::chrono::milliseconds(kStuckTickMs))) {
        LeaveStuckCore();
        core_->TakeOpened(job->reader, job->prefill, job->result.fileName, std::chrono::milliseconds(kStuckTickMs));
    }
    // Last: the handler may free the channel.
    if (done) done(job->result);
}

void TSoundMixerChannel::OpenTimedOut(uint64_t generation) {
    // This runs after kOpenTimeoutMs unless FinishOpen already cleared openingFile_; the thread
    // goes on, and AbandonOpen makes its late answer drop.
    if (openingFile_.isEmpty() || opens_->wanted != generation) return;
    TOpenResult result;
    result.fileName = openingFile_;
    result.error = QStringLiteral("The file did not open within %1 seconds.").arg(kOpenTimeoutMs / 1000);
    // done is copied before AbandonOpen clears it, and called last because the handler may free
    // the channel.
    const OpenDone done = openDone_;
    AbandonOpen();
    if (done) done(result);
}

}  // namespace tessora
