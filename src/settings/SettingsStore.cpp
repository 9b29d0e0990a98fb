/*
 * Maps SystemSettings and MainWindowSettings onto keys of the settings file through
 * VisitStoredSettings, one list that IniReader walks at load and IniWriter walks at save. The
 * password is kept by the PasswordStore instead. LoadSettings notes whether the file failed to
 * read. SaveSettings then writes only the password; otherwise it reloads the file and rewrites
 * just these keys.
 */
#include "settings/SettingsStore.h"

#include "lists/DateTimeValue.h"
#include "lists/FileError.h"
#include "settings/IniFile.h"


namespace tessora {

namespace {

// Every stored setting once, with its section, key and default: loading and saving both walk this
// list, so a key is spelt in one place. `S` and `W` are const when saving.
template <typename Io, typename S, typename W>
void VisitStoredSettings(Io& io, S& s, W& window, const QString& programFolder) {
    const QString& sec = kSettingsSection;
    io.Text(sec, "skin", window.SkinName, QStringLiteral("Corner"));
    io.Integer(sec, "splitter1", window.PlayerPanelHeight, 400);
    // Time takes no default: the reader falls back to midnight and the writer needs none.
    io.Time(sec, "AutoShutDownTime", s.AutoShutDownTime);
    io.Bool(sec, "bAutoShutDown", s.AutoShutDown, false);
    io.Text(sec, "SystemName", s.SystemName, kDefaultSystemName);
    io.Bool(sec, "bshowsystemName", s.ShowSystemName, true);
    io.Bool(sec, "bcheckpassoninout", s.CheckPassOnInOut, false);
    io.Text(sec, "musicdirectory", s.MusicDirectory, programFolder + "music");
    io.Text(sec, "ListDirectory", s.ListDirectory, programFolder + "list");
    io.Text(sec, "templatedirectory", s.TemplateDirectory, programFolder + "template");
    io.Integer(sec, "PreviewDeviceID", s.PreviewDeviceID, 0);
    io.Integer(sec, "playinginteval", s.PlayingInterval, 0);
    io.Integer(sec, "previewVolume", s.PreviewVolume, 0);
    io.Bool(sec, "bShowPlayer", s.ShowPlayer, true);
    io.Bool(sec, "bShowListDetail", s.ShowListDetail, true);
    // A default-built RemoteSettings supplies the defaults, so they are spelt only in that struct.
    const RemoteSettings remote;
    io.Bool(kRemoteSection, "Enabled", s.Remote.Enabled, remote.Enabled);
    io.Text(kRemoteSection, "Address", s.Remote.Address, remote.Address);
    io.Integer(kRemoteSection, "Port", s.Remote.Port, remote.Port);
    io.Bool(kRemoteSection, "PublicMetrics", s.Remote.PublicMetrics, remote.PublicMetrics);
}

struct IniReader {
    const TIniFile& ini;
    void Text(const QString& sec, const char* key, QString& value, const QString& fallback) {
        value = ini.ReadString(sec, key, fallback);
    }
    void Integer(const QString& sec, const char* key, int& value, int fallback) {
        value = ini.ReadInteger(sec, key, fallback);
    }
    void Bool(const QString& sec, const char* key, bool& value, bool fallback) {
        value = ini.ReadBool(sec, key, fallback);
    }
    // A time the file cannot give is midnight, as an unset one.
    void Time(const QString& sec, const char* key, double& value) {
        value = ParseStoredTimeOfDay(ini.ReadString(sec, key, {})).value_or(0.0);
    }
};

struct IniWriter {
    TIniFile& ini;
    // The writer ignores the fallbacks: defaults matter only when a value is read.
    void Text(const QString& sec, const char* key, const QString& value, const QString&) { ini.Write(sec, key, value); }
    void Integer(const QString& sec, const char* key, int value, int) { ini.WriteInteger(sec, key, value); }
    void Bool(const QString& sec, const char* key, bool value, bool) { ini.WriteBool(sec, key, value); }
    void Time(const QString& sec, const char* key, double value) {
        ini.Write(sec, key, FormatTimeOfDay(value, /*padHours=*/false));
    }
};

}  // namespace

QString MainWindowTitle(const SystemSettings& settings) {
    // With ShowSystemName off, the title is the default name whatever SystemName holds.
    return settings.ShowSystemName ? settings.SystemName : kDefaultSystemName;
}

TSettingsStore::TSettingsStore(QString programFolder, PasswordStore& passwords)
    : programFolder_(std::move(programFolder)), passwords_(passwords) {
    // The slash lets the folder names and the file name be appended directly; an empty folder
    // stays empty, so those paths are relative.
    if (!programFolder_.isEmpty() && !programFolder_.endsWith('/')) programFolder_ += '/';
}

void TSettingsStore::LoadSettings(SystemSettings& s, MainWindowSettings& window) {
    TIniFile ini;
    // Cleared on each load, so a later load that succeeds allows saving again.
    loadFailed_ = false;
    try {
        ini.Load(SettingsFile());
    } catch (const EFileError& e) {
        // Nothing was parsed into `ini`, so the reads below give every default.
        loadFailed_ = true;
        lastError_ = SettingsFile() + ": " + e.Message;
    }
    // A store that cannot be opened leaves the caller's password as it was; an empty stored
    // password replaces it.
    if (const auto password = passwords_.Read()) s.Password = *password;

    IniReader reader{ini};
    VisitStoredSettings(reader, s, window, programFolder_);
    s.Remote.Address = s.Remote.Address.trimmed();
}

bool TSettingsStore::SaveSettings(const SystemSettings& s, const MainWindowSettings& window) {
    // The password is written first, even when writing the file is refused below.
    passwords_.Write(s.Password);
    if (loadFailed_) {
        lastError_ = SettingsFile() + ": could not be read at start, so it is left as it was";
        return false;
    }
    try {
        // Read the file afresh so that what others wrote into it meanwhile is kept too.
        TIniFile ini;
        // A file deleted since the start loads as empty, so this save creates it anew.
        ini.Load(SettingsFile());
        IniWriter writer{ini};
        VisitStoredSettings(writer, s, window, programFolder_);
        ini.Save(SettingsFile());
    } catch (const EFileError& e) {
        lastError_ = SettingsFile() + ": " + e.Message;
        return false;
    }
    return true;
}

}  // namespace tessora
