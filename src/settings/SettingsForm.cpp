/*
 * Converts between SystemSettings and the settings dialog's text fields. FieldsFromSettings turns
 * numbers and the time into text. SettingsFromFields checks the fields in a fixed order (shutdown
 * time, interval, GBK fit, remote address, remote port) and stops at the first failure with its
 * message. Only when all pass does it copy them into a copy of `current`, so values the dialog
 * does not show, such as PreviewVolume and Remote.PublicMetrics, are kept.
 */
#include "settings/SettingsForm.h"

#include "lists/DateTimeValue.h"
#include "lists/GbkText.h"
#include "lists/ItemCheck.h"

#include <QRegularExpression>

namespace tessora {

namespace {

// The time field keeps the hour's unused digit as a blank on either side of it ("7 :30:00" or
// " 7:30:00"); a blank anywhere else leaves the time unfinished.
std::optional<double> ParseShutDownTime(const QString& text) {
    // "7 :30:00" and " 7:30:00" both become "7:30:00", because only the part before the first
    // colon is trimmed; text with no colon fails without parsing.
    const qsizetype colon = text.indexOf(':');
    if (colon < 0) return std::nullopt;
    return ParseTimeOfDay(text.left(colon).trimmed() + text.mid(colon));
}

std::optional<int32_t> ParseInteger(const QString& text) {
    bool ok = false;
    // Blanks around the number are allowed (" 15 "); "1.5" and values beyond int range fail.
    const int value = text.trimmed().toInt(&ok, 10);
    if (!ok) return std::nullopt;
    return value;
}

// The settings file is GBK: a character it cannot hold would come back as "?" and, in a
// folder, name another folder.
bool StorableInSettingsFile(const SettingsFormFields& f) {
    // The password is not checked here because it is kept by the PasswordStore, not in the
    // settings file.
    return FitsGbk(f.SystemName) && FitsGbk(f.MusicDirectory) && FitsGbk(f.ListDirectory) &&
           FitsGbk(f.TemplateDirectory);
}

}  // namespace

bool IsListenAddress(const QString& text) {
    static const QRegularExpression ipv4(QStringLiteral("^(\\d{1,3})\\.(\\d{1,3})\\.(\\d{1,3})\\.(\\d{1,3})$"));
    static const QRegularExpression ipv6(QStringLiteral("^[0-9A-Fa-f:.]*:[0-9A-Fa-f:.]*$"));
    const QRegularExpressionMatch m = ipv4.match(text);
    if (m.hasMatch()) {
        for (int i = 1; i <= 4; ++i)
            if (m.captured(i).toInt() > 255) return false;
        return true;
    }
    // Any hex digits, dots and colons with at least one colon, and at most one "::": "::1" passes,
    // "1::2::3" fails.
    return ipv6.match(text).hasMatch() && text.count(QStringLiteral("::")) <= 1;
}

SettingsFormFields FieldsFromSettings(const SystemSettings& s) {
    SettingsFormFields f;
    f.ShowSystemName = s.ShowSystemName;
    f.SystemName = s.SystemName;
    f.AutoShutDown = s.AutoShutDown;
    f.ShutDownTime = FormatTimeOfDay(s.AutoShutDownTime);
    f.Password = s.Password;
    f.CheckPassOnInOut = s.CheckPassOnInOut;
    f.MusicDirectory = s.MusicDirectory;
    f.ListDirectory = s.ListDirectory;
    f.TemplateDirectory = s.TemplateDirectory;
    f.PlayingInterval = QString::number(s.PlayingInterval);
    f.PreviewDevice = s.PreviewDeviceID;
    f.RemoteEnabled = s.Remote.Enabled;
    f.RemoteAddress = s.Remote.Address;
    f.RemotePort = QString::number(s.Remote.Port);
    return f;
}

SettingsFormResult SettingsFromFields(const SettingsFormFields& f, const SystemSettings& current) {
    const std::optional<double> time = ParseShutDownTime(f.ShutDownTime);
    if (!time) return {std::nullopt, QStringLiteral("“%1”不是有效的时间（时:分:秒，如 17:00:00）").arg(f.ShutDownTime)};
    const std::optional<int32_t> interval = ParseInteger(f.PlayingInterval);
    if (!interval) return {std::nullopt, QStringLiteral("“%1”不是有效的整数").arg(f.PlayingInterval)};
    if (!StorableInSettingsFile(f)) return {std::nullopt, ItemProblemText(ItemProblem::NotGbk).Chinese};
    const QString address = f.RemoteAddress.trimmed();
    // The trimmed address is checked and stored, but the message quotes the text as typed.
    if (!IsListenAddress(address)) return {std::nullopt, QString("远程地址 '%1' 不是IP地址").arg(f.RemoteAddress)};
    const std::optional<int32_t> port = ParseInteger(f.RemotePort);
    // Port 0 or 70000, or text that is not an integer, is refused.
    if (!port || *port < 1 || *port > 65535) return {std::nullopt, QString("远程端口 '%1' 应为1到65535").arg(f.RemotePort)};

    SystemSettings s = current;
    s.Password = f.Password;
    s.AutoShutDown = f.AutoShutDown;
    s.AutoShutDownTime = *time;
    s.ShowSystemName = f.ShowSystemName;
    s.SystemName = f.SystemName;
    s.CheckPassOnInOut = f.CheckPassOnInOut;
    s.MusicDirectory = f.MusicDirectory;
    s.ListDirectory = f.ListDirectory;
    s.TemplateDirectory = f.TemplateDirectory;
    s.PlayingInterval = *interval;
    s.PreviewDeviceID = f.PreviewDevice;
    s.Remote.Enabled = f.RemoteEnabled;
    s.Remote.Address = address;
    s.Remote.Port = *port;
    return {s, {}};
}

}  // namespace tessora
