/*
 * Chooses the station's data folder: the program folder itself when it is writable and not an
 * installed "bin" folder with a sibling share/tessora, and otherwise "tessora" under the XDG data
 * home. PrepareStationFolder makes that folder with its music, list and template folders, then
 * copies in the shipped files it lacks, never replacing the operator's own.
 */
#include "settings/StationFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace tessora {

namespace {

QString WithSlash(const QString& folder) { return folder.endsWith('/') ? folder : folder + '/'; }

bool IsInstalledProgram(const QString& programFolder) {
    // "/usr/bin" counts as installed only when "/usr/share/tessora" exists as a folder.
    return QDir(programFolder).dirName() == QStringLiteral("bin") && !ShippedFilesFolder(programFolder).isEmpty();
}

// Copies every file below `from` that `to` lacks, making folders on the way.
bool CopyMissing(const QString& from, const QString& to, QString* error) {
    QDirIterator it(from, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString source = it.next();
        // `to` must end with a slash, since the relative path is appended directly.
        const QString target = to + QDir(from).relativeFilePath(source);
        // Files already there are left as they are, so the operator's edits survive.
        if (QFileInfo::exists(target)) continue;
        if (!QDir().mkpath(QFileInfo(target).absolutePath()) || !QFile::copy(source, target)) {
            if (error) *error = "cannot copy " + source + " to " + target;
            return false;
        }
        // Shipped files are read-only in the package; the operator's copies are theirs to change.
        QFile::setPermissions(target, QFile::permissions(target) | QFileDevice::WriteOwner);
    }
    return true;
}

}  // namespace

StationFolderFacts StationFolderFactsOfThisProcess() {
    QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    // The XDG rule: a relative path is ignored.
    if (dataHome.isEmpty() || QDir::isRelativePath(dataHome)) dataHome = QDir::homePath() + "/.local/share";
    return {QCoreApplication::applicationDirPath(), dataHome};
}

QString StationFolderFor(const StationFolderFacts& facts) {
    const QFileInfo program(facts.programFolder);
    // Failing any condition falls back to the data home, so an installed program never writes into
    // its own folder.
    if (!IsInstalledProgram(facts.programFolder) && program.isDir() && program.isWritable())
        return WithSlash(QDir::cleanPath(facts.programFolder));
    return WithSlash(QDir::cleanPath(facts.dataHome + "/tessora"));
}

QString StationFolder() { return StationFolderFor(StationFolderFactsOfThisProcess()); }

QString ShippedFilesFolder(const QString& programFolder) {
    // "/usr/bin" gives "/usr/bin/../share/tessora", which cleanPath turns into
    // "/usr/share/tessora".
    const QString shipped = QDir::cleanPath(programFolder + "/../share/tessora");
    return QFileInfo(shipped).isDir() ? WithSlash(shipped) : QString();
}

bool PrepareStationFolder(const QString& stationFolder, const QString& shippedFolder, QString* error) {
    const QString folder = WithSlash(stationFolder);
    // The empty name makes the station folder itself before its subfolders.
    for (const char* sub : {"", "music", "list", "template"}) {
        if (!QDir().mkpath(folder + sub)) {
            if (error) *error = "cannot make the folder " + folder + sub;
            return false;
        }
    }
    // With no shipped folder, only the folders are made.
    return shippedFolder.isEmpty() || CopyMissing(WithSlash(shippedFolder), folder, error);
}

}  // namespace tessora
