/*
 * Chooses, once per process, the sound output layer from the environment. TESSORA_AUDIO=null gives
 * virtual outputs that discard the sound, and capture:DIR gives virtual outputs that write it to
 * DIR. Unset, sdl or any other value tries the SDL outputs first. When SDL yields none, virtual
 * outputs serve at once if the wait is zero; otherwise they serve inside a waiting layer that
 * retries SDL for up to WaitSeconds. SetDefaultWaitSeconds counts only if called before System()
 * first builds the layer.
 */
#include "audio/AudioOutput.h"

#include <QTextStream>
#include <QtGlobal>

#include <algorithm>
#include <cstdlib>
#include <functional>

namespace tessora {

namespace {

constexpr int kDefaultVirtualDevices = 4;
constexpr int kMaxVirtualDevices = 1024;
constexpr int kMaxWaitSeconds = 3600;
int defaultWaitSeconds = 120;

// The whole number in environment variable `name` when it lies in [low, high]; `unset` when the
// variable is not set; what `invalid` gives when it is anything else.
int NumberFromEnvironment(const char* name, int low, int high, int unset, const std::function<int()>& invalid) {
    // A variable set to an empty string counts as set, so it reaches `invalid` rather than
    // `unset`.
    if (!qEnvironmentVariableIsSet(name)) return unset;
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    // For example TESSORA_AUDIO_WAIT=5000 exceeds 3600 and falls back to the default with a
    // warning, while TESSORA_AUDIO_DEVICES=0 ends the process.
    return ok && value >= low && value <= high ? value : invalid();
}

int VirtualDeviceCount() {
    return NumberFromEnvironment("TESSORA_AUDIO_DEVICES", 1, kMaxVirtualDevices, kDefaultVirtualDevices, []() -> int {
        // A run on fewer outputs than asked would measure or test something else: it does not start.
        QTextStream(stderr) << "tessora: TESSORA_AUDIO_DEVICES=" << qEnvironmentVariable("TESSORA_AUDIO_DEVICES")
                            << " is not a number of virtual outputs from 1 to " << kMaxVirtualDevices << "\n";
        // Exits with status 2, so this lambda never returns a count.
        std::exit(2);
    });
}

// How long to wait for a sound server that is not up yet.
int WaitSeconds() {
    return NumberFromEnvironment("TESSORA_AUDIO_WAIT", 0, kMaxWaitSeconds, defaultWaitSeconds, [] {
        QTextStream(stderr) << "tessora: TESSORA_AUDIO_WAIT=" << qEnvironmentVariable("TESSORA_AUDIO_WAIT")
                            << " is not a number of seconds from 0 to " << kMaxWaitSeconds << "; waiting "
                            << defaultWaitSeconds << " s\n";
        return defaultWaitSeconds;
    });
}

void ReportDiscarding() {
    QTextStream(stderr) << "tessora: no sound output found; playing to " << VirtualDeviceCount()
                        << " virtual outputs that discard the sound\n";
}

std::unique_ptr<AudioOutput> OutputFromEnvironment() {
    const QString mode = qEnvironmentVariable("TESSORA_AUDIO");
    if (mode == "null") return MakeVirtualOutput(VirtualDeviceCount(), QString());
    // The size test requires a directory after the 8-character prefix: a bare "capture:" falls
    // through to the warning and SDL.
    if (mode.startsWith("capture:") && mode.size() > 8) return MakeVirtualOutput(VirtualDeviceCount(), mode.mid(8));
    if (!mode.isEmpty() && mode != "sdl")
        QTextStream(stderr) << "tessora: TESSORA_AUDIO=" << mode
                            << " is not one of sdl, null, capture:DIR; using the sound outputs\n";
    // Any unknown mode also ends up here, after its warning.
    if (auto real = MakeSdlOutput()) return real;
    const int seconds = WaitSeconds();
    // Built before the wait so that outputs can be listed and opened while SDL is retried.
    auto meanwhile = MakeVirtualOutput(VirtualDeviceCount(), QString());
    // A wait of 0 starts no retry thread: the discarding outputs stay for the whole run.
    if (seconds == 0) {
        ReportDiscarding();
        return meanwhile;
    }
    QTextStream(stderr) << "tessora: no sound output yet; waiting up to " << seconds
                        << " s for the sound server\n";
    WaitForOutputs wait;
    wait.tryReal = &MakeSdlOutput;
    wait.giveUpAfter = std::chrono::seconds(seconds);
    // Called once when the waiting layer settles, either with the real outputs or after giving up.
    wait.settled = [](bool found) {
        if (found)
            QTextStream(stderr) << "tessora: the sound outputs are up\n";
        else
            ReportDiscarding();
    };
    return MakeWaitingOutput(std::move(meanwhile), std::move(wait));
}

}  // namespace

// Clamped, so -5 becomes 0 (no waiting) and 9999 becomes 3600. It is read only by WaitSeconds when
// the layer is first built.
void AudioOutput::SetDefaultWaitSeconds(int seconds) { defaultWaitSeconds = std::clamp(seconds, 0, kMaxWaitSeconds); }

AudioOutput& AudioOutput::System() {
    // Built on the first call only, with thread-safe static initialisation; later changes to the
    // environment are not seen.
    static const std::unique_ptr<AudioOutput> output = OutputFromEnvironment();
    return *output;
}

}  // namespace tessora
