#pragma once
// File system questions the tick asks without ever waiting for the answer. A list or a folder on
// a network share that has stopped answering would otherwise hold the tick inside the kernel, and
// with it every channel, the clock and the exit. Each question runs through RunOffGuiThread; the
// tick that asks it goes on at once, and the answer is kept for the next ask of the same key
// (the owner is told it came, so that it may tick at once). While a question has not been
// answered, asking it again starts nothing more; once it has outrun its patience it counts as
// late, and the owner is told that too. A share that is merely slow is still read.

#include "base/OffGuiThread.h"

#include <QHash>
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>
#include <utility>

namespace tessora {

constexpr std::chrono::milliseconds kFilePatience{250};

// Raised by a tick step whose file system has been asked and has not answered yet, within its
// patience: the step is put off to a later tick, with nothing to show for it.
struct EAnswerPending {};

template <typename T>
class TFileQuery {
public:
    // `context` (which owns this query) is where the answers come; `told` runs on its thread when
    // an answer came or a question became late after the ask that started it had returned.
    TFileQuery(QObject* context, std::function<void()> told) : context_(context), told_(std::move(told)) {}
    TFileQuery(const TFileQuery&) = delete;
    TFileQuery& operator=(const TFileQuery&) = delete;

    void SetRunner(OffGuiRunner& runner) { runner_ = &runner; }

    // The answer for `key`, taken once (the work's exception rethrown here); otherwise nothing,
    // `work` having been started unless it is under way already. An inline runner answers here.
    std::optional<T> Ask(const QString& key, std::function<T()> work) {
        if (std::optional<T> answer = Take(key)) return answer;
        Entry& entry = entries_[key];
        if (entry.running) return std::nullopt;
        entry.running = true;
        entry.late = false;
        asking_ = true;
        RunOffGuiThread(
            context_, std::move(work), [this, key](OffGuiResult<T> result) { Answered(key, std::move(result)); },
            OffGuiPatience{kFilePatience, [this, key] { BecameLate(key); }}, *runner_);
        asking_ = false;
        return Take(key);
    }

    // `key`'s work has not answered within its patience and is still under way.
    bool Late(const QString& key) const {
        const auto it = entries_.constFind(key);
        return it != entries_.constEnd() && it->running && it->late;
    }

private:
    // An answer that has waited this long may be out of date: the work is done afresh.
    static constexpr std::chrono::seconds kFreshFor{5};

    struct Entry {
        bool running = false;
        bool late = false;
        std::optional<OffGuiResult<T>> answer;
        std::chrono::steady_clock::time_point answeredAt;
    };

    std::optional<T> Take(const QString& key) {
        const auto it = entries_.find(key);
        if (it == entries_.end() || !it->answer) return std::nullopt;
        OffGuiResult<T> answer = std::move(*it->answer);
        const bool fresh = std::chrono::steady_clock::now() - it->answeredAt < kFreshFor;
        if (it->running)
            it->answer.reset();
        else
            entries_.erase(it);
        if (!fresh) return std::nullopt;
        return answer.Take();
    }

    void Answered(const QString& key, OffGuiResult<T> result) {
        Entry& entry = entries_[key];
        entry.running = false;
        entry.late = false;
        entry.answer.emplace(std::move(result));
        entry.answeredAt = std::chrono::steady_clock::now();
        if (!asking_ && told_) told_();
    }

    void BecameLate(const QString& key) {
        const auto it = entries_.find(key);
        if (it == entries_.end() || !it->running) return;
        it->late = true;
        if (told_) told_();
    }

    QObject* context_;
    std::function<void()> told_;
    OffGuiRunner* runner_ = &OffGuiRunner::Detached();
    QHash<QString, Entry> entries_;
    bool asking_ = false;
};

}  // namespace tessora
