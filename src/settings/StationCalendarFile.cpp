/*
 * Reads a program folder's station calendar, resolving list names in the ListDirectory of the
 * folder's settings file, or in its "list" folder when that key or the file is missing.
 */
#include "settings/StationCalendarFile.h"

#include "settings/IniFile.h"
#include "settings/SettingsStore.h"

#include <QDir>

namespace tessora {

QString StationListFolder(const QString& programFolder) {
    const QDir folder(programFolder);
    TIniFile ini;
    // A missing settings file parses as empty, so the default folder applies.
    ini.Load(folder.filePath(kSettingsFileName));
    return ini.ReadString(kSettingsSection, QStringLiteral("ListDirectory"), folder.filePath(QStringLiteral("list")));
}

QString StationCalendarPath(const QString& programFolder) { return QDir(programFolder).filePath(kCalendarFileName); }

StationCalendar ReadStationCalendar(const QString& programFolder) {
    return ReadCalendar(StationCalendarPath(programFolder), StationListFolder(programFolder));
}

}  // namespace tessora
