#pragma once
// How a mixer channel opens a file off its owner's thread (TSoundMixerChannel::OpenAsync): the
// answer it hands back, and the job that runs on a thread of its own through RunOffGuiThread.

#include "lists/FileStamp.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace tessora {

class TAudioFileReader;

// How an open off the owner's thread ended.
struct TOpenResult {
    QString fileName;
    QString error;     // empty: the file is open on the channel
    TFileStamp stamp;  // the file as the open found it (not known after a time-out)
};

// What a channel's opens share with their threads, so that one stuck in a file system outlives
// the channel harmlessly.
struct ChannelOpens {
    std::atomic<uint64_t> wanted{0};  // the open the channel waits for; 0 for none
    std::mutex mutex;
    std::vector<QString> running;     // files whose open threads have not returned

    // Counts the file in unless its open is already stuck or too many are; the refusal, or empty.
    QString Admit(const QString& fileName, int timeoutMs);
    void Leave(const QString& fileName);
};

// One open off the owner's thread: what it was asked, and what it made.
struct ChannelOpenJob {
    uint64_t generation = 0;
    uint32_t ringMs = 0;
    std::optional<TOpenResult> knownFailure;
    std::unique_ptr<TAudioFileReader> reader;
    std::vector<uint8_t> prefill;  // the first ring of sound; the reader stands just after it
    TOpenResult result;

    ChannelOpenJob();
    ~ChannelOpenJob();
    // Opens the file, checks it and decodes the first ring; a job the channel no longer waits
    // for by then closes its reader here, off the owner's thread.
    void Run(const ChannelOpens& opens);
};

}  // namespace tessora
