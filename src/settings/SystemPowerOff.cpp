/*
 * Asks the system to power off without blocking the caller, through logind's PowerOff call over
 * D-Bus. If the bus cannot be reached, or logind answers with an error, it starts a fallback
 * program instead. The `waiting_` flag keeps one call at a time: `Request` sets it and the reply
 * handler clears it. `MakeSystemPowerOff` reads TESSORA_POWEROFF to choose between logind, a
 * recorder that writes the request count to a file, and a power-off that does nothing.
 */
#include "settings/SystemPowerOff.h"

#include "lists/FileError.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QProcess>

#include <cstdio>

namespace tessora {

namespace {
const QString kLogindService = QStringLiteral("org.freedesktop.login1");
const QString kLogindPath = QStringLiteral("/org/freedesktop/login1");
const QString kLogindManager = QStringLiteral("org.freedesktop.login1.Manager");
const QString kRecordPrefix = QStringLiteral("record:");
}  // namespace

TLogindPowerOff::TLogindPowerOff(QDBusConnection bus, QString fallbackProgram, QStringList fallbackArguments,
                                 QObject* parent)
    : QObject(parent),
      bus_(std::move(bus)),
      fallbackProgram_(std::move(fallbackProgram)),
      fallbackArguments_(std::move(fallbackArguments)) {}

void TLogindPowerOff::Request() {
    // While a call is still waiting, a repeated request is dropped entirely, with no D-Bus call
    // and no fallback.
    if (waiting_) return;
    if (!bus_.isConnected()) {
        Refused("the system bus cannot be reached: " + bus_.lastError().message());
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(kLogindService, kLogindPath, kLogindManager, "PowerOff");
    call << false;  // not interactive: nobody is there to answer a question
    waiting_ = true;
    // Asynchronous: the clock tick never waits for logind.
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        // The flag is cleared before the reply is checked, so the next `Request` can try again
        // even after an error.
        waiting_ = false;
        const QDBusPendingReply<> reply = *w;
        if (reply.isError()) Refused("logind: " + reply.error().message());
        w->deleteLater();
    });
}

void TLogindPowerOff::Refused(const QString& reason) {
    // Said once per reason: the request is repeated every second while the power-off is due.
    if (reason != lastReason_) {
        std::fprintf(stderr, "tessora: power-off: %s; trying %s\n", qPrintable(reason), qPrintable(fallbackProgram_));
        lastReason_ = reason;
    }
    // The fallback is started on every refusal, even when the message is not printed again. The
    // counter counts only programs that actually started.
    if (QProcess::startDetached(fallbackProgram_, fallbackArguments_)) ++fallbacksStarted_;
}

void TRecordedPowerOff::Request() {
    ++requests_;
    // Each request rewrites the whole file with this instance's running count, so the third
    // request leaves "3\n".
    WriteFileAtomically(file_, QByteArray::number(requests_) + "\n");
}

namespace {
// A mistyped diagnostics setting must not power a test machine off.
class TDisabledPowerOff : public PowerOff {
public:
    void Request() override {}
};
}  // namespace

std::unique_ptr<PowerOff> MakeSystemPowerOff() {
    // Only an unset variable selects the real power-off. Any value that is set but is not
    // record:FILE disables it.
    if (!qEnvironmentVariableIsSet("TESSORA_POWEROFF"))
        return std::make_unique<TLogindPowerOff>(QDBusConnection::systemBus(), "systemctl", QStringList{"poweroff"});
    const QString choice = qEnvironmentVariable("TESSORA_POWEROFF");
    // For example, "record:/tmp/p" records into "/tmp/p", because `mid` drops the seven characters
    // of the prefix.
    if (choice.startsWith(kRecordPrefix)) return std::make_unique<TRecordedPowerOff>(choice.mid(kRecordPrefix.size()));
    std::fprintf(stderr, "tessora: TESSORA_POWEROFF=%s is not record:FILE; scheduled power-off is off\n", qPrintable(choice));
    return std::make_unique<TDisabledPowerOff>();
}

}  // namespace tessora
