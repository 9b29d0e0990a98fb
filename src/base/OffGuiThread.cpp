#include "base/OffGuiThread.h"

#include <thread>

namespace tessora {

namespace {

class DetachedRunner final : public OffGuiRunner {
public:
    void Start(std::function<void()> work) override { std::thread(std::move(work)).detach(); }
};

class InlineRunner final : public OffGuiRunner {
public:
    void Start(std::function<void()> work) override { work(); }
    bool RunsInline() const override { return true; }
};

}  // namespace

// Never destroyed: a detached thread may still be running at exit.
OffGuiRunner& OffGuiRunner::Detached() {
    static auto* runner = new DetachedRunner;
    return *runner;
}

OffGuiRunner& OffGuiRunner::Inline() {
    static auto* runner = new InlineRunner;
    return *runner;
}

}  // namespace tessora
