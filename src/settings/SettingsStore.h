#pragma once
// The program-wide settings: "Tessora.ini" in the program folder, section "tessora", and the
// administrator password kept per user, apart from that file.

#include "settings/PasswordStore.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

namespace tessora {

inline const QString kDefaultSystemName = QStringLiteral("Tessora多通道智能广播系统");
// The application's own title, for message boxes (the window caption is the system name alone).
inline const QString kApplicationTitle = QStringLiteral("多通道智能广播系统");
inline const QString kSettingsFileName = QStringLiteral("Tessora.ini");
inline const QString kSettingsSection = QStringLiteral("tessora");

// The station's HTTP server for the LAN (status page, API, metrics, control). Read at start:
// a change takes effect at the next start.
inline const QString kRemoteSection = QStringLiteral("Remote");
struct RemoteSettings {
    bool Enabled = false;
    QString Address = QStringLiteral("127.0.0.1");  // only this address listens; 0.0.0.0 for all
    int32_t Port = 8790;
    bool PublicMetrics = false;  // /metrics without a token

    bool operator==(const RemoteSettings&) const = default;
};

struct SystemSettings {
    QString Password;
    bool CheckPassOnInOut = false;
    double AutoShutDownTime = 0;  // time of day, whole part 0
    bool AutoShutDown = false;
    bool ShowPlayer = false;
    bool ShowListDetail = false;
    QString SystemName;
    bool ShowSystemName = false;
    QString MusicDirectory;
    QString ListDirectory;
    QString TemplateDirectory;
    int32_t PreviewDeviceID = 0;
    int32_t PlayingInterval = 0;
    int32_t PreviewVolume = 0;
    RemoteSettings Remote;
};

// The two stored values that belong to the main window rather than to SystemSettings.
struct MainWindowSettings {
    QString SkinName;
    int PlayerPanelHeight = 0;
};

// The title the main window shows.
QString MainWindowTitle(const SystemSettings& settings);

class TSettingsStore {
public:
    TSettingsStore(QString programFolder, PasswordStore& passwords);

    QString SettingsFile() const { return programFolder_ + kSettingsFileName; }

    // Fills both records; missing or unreadable values take their defaults.
    void LoadSettings(SystemSettings& settings, MainWindowSettings& window);
    // Rewrites the keys of the store and keeps everything else in the file. False, with the reason
    // in LastError(), when the file could not be written, or when it existed but could not be read
    // at load: then writing would replace the operator's values by defaults.
    bool SaveSettings(const SystemSettings& settings, const MainWindowSettings& window);
    QString LastError() const { return lastError_; }

private:
    QString programFolder_;
    PasswordStore& passwords_;
    bool loadFailed_ = false;
    QString lastError_;
};

}  // namespace tessora
