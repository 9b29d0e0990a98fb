/*
 * Runs the skin set's scans and loads off the GUI thread and applies their answers on it, keeping
 * track of which load is the latest so that only its result reaches the windows that follow the
 * current skin.
 */
#include "shell/SkinSet.h"

#include "base/OffGuiThread.h"

#include <QWidget>

#include <algorithm>

namespace tessora {

TSkinSet::TSkinSet(QString skinsFolder, QObject* parent) : QObject(parent), folder_(std::move(skinsFolder)) {}

void TSkinSet::Scan() {
    // The folder is captured by value, so the worker never reads the object itself.
    RunOffGuiThread(
        this, [folder = folder_] { return ScanSkins(folder); },
        [this](OffGuiResult<QStringList> answer) {
            names_ = answer.Take();
            emit Scanned(names_);
        });
}

void TSkinSet::Select(const QString& name) {
    name_ = name;
    // Each Select takes a new generation; pending_ counts loads whose answers have not come back
    // yet, whether or not they will be used.
    const int generation = ++generation_;
    ++pending_;
    RunOffGuiThread(
        this, [folder = folder_, name] { return LoadSkin(folder, name); },
        [this, generation, name](OffGuiResult<std::optional<TSkin>> answer) {
            Loaded(generation, name, answer.Take());
        });
}

void TSkinSet::Loaded(int generation, const QString& name, const std::optional<TSkin>& skin) {
    --pending_;
    if (!startLoaded_) {
        // The first selection is the start's, whatever came after it.
        startLoaded_ = true;
        atStart_ = skin.value_or(TSkin{});
        ApplyTo(Follows::Start);
    }
    // Example: Select("a") then Select("b"): a's answer, generation 1, still sets the start skin
    // if it arrives first, but is dropped here because generation_ is already 2.
    if (generation != generation_) return;
    current_ = skin.value_or(TSkin{});
    ApplyTo(Follows::Current);
    emit Applied(name);
}

void TSkinSet::ApplyTo(Follows what) {
    const TSkin& skin = what == Follows::Start ? atStart_ : current_;
    std::erase_if(followers_, [](const Follower& f) { return f.window.isNull(); });
    for (const Follower& follower : followers_)
        if (follower.what == what) ApplySkin(*follower.window, skin);
}

void TSkinSet::Follow(QWidget* window, Follows what) {
    followers_.push_back({window, what});
    // A window added before the first load finishes gets an empty skin now and the loaded one when
    // it arrives.
    ApplySkin(*window, what == Follows::Start ? atStart_ : current_);
}

}  // namespace tessora
