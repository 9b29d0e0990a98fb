/*
 * Manages a freedesktop autostart entry named tessora.desktop under the user's config home.
 * EnableAutostart writes the entry atomically and DisableAutostart deletes it. Both return the
 * state as ReadAutostart reads it back from the file's [Desktop Entry] group, through its Hidden,
 * X-GNOME-Autostart-enabled and Exec keys. QuotedForExec and UnquotedExec undo each other for a
 * path, so the program path written is the one read back.
 */
#include "settings/Autostart.h"

#include "lists/FileError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace tessora {

namespace {

const QString kEntryName = QStringLiteral("tessora.desktop");

// A value of the entry's [Desktop Entry] group; empty when the key is not there.
QString EntryValue(const QByteArray& entry, const QByteArray& key) {
    bool inGroup = false;
    for (const QByteArray& raw : entry.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.startsWith('[')) {
            // Any other group header turns matching off, so keys in other sections, such as
            // desktop actions, are not taken.
            inGroup = line == "[Desktop Entry]";
            continue;
        }
        const qsizetype equals = line.indexOf('=');
        // equals > 0 skips lines with no key before the sign; the first match in the group wins,
        // and a localized key such as Exec[en] does not equal Exec.
        if (inGroup && equals > 0 && line.left(equals).trimmed() == key)
            return QString::fromUtf8(line.mid(equals + 1).trimmed());
    }
    return {};
}

// Exec values quote a path with spaces; the rest of the escaping rules do not arise for a path.
QString QuotedForExec(const QString& program) {
    if (!program.contains(' ')) return program;
    QString quoted = program;
    // Backslashes are escaped first, so the backslashes added before quotes are not doubled again;
    // "/opt/my app/run" becomes the same path wrapped in double quotes.
    quoted.replace('\\', "\\\\").replace('"', "\\\"");
    return '"' + quoted + '"';
}

QString UnquotedExec(QString exec) {
    if (exec.startsWith('"') && exec.endsWith('"') && exec.size() >= 2) {
        exec = exec.mid(1, exec.size() - 2);
        // A value not wrapped in quotes is returned as it stands.
        exec.replace("\\\"", "\"").replace("\\\\", "\\");
    }
    return exec;
}

}  // namespace

QString AutostartFile(const QString& configHome) { return QDir::cleanPath(configHome + "/autostart/" + kEntryName); }

QString UserConfigHome() {
    const QString configHome = qEnvironmentVariable("XDG_CONFIG_HOME");
    // An empty or relative XDG_CONFIG_HOME falls back to ~/.config, as the XDG base directory
    // rules ask.
    return configHome.isEmpty() || QDir::isRelativePath(configHome) ? QDir::homePath() + "/.config" : configHome;
}

AutostartState ReadAutostart(const QString& configHome) {
    AutostartState state;
    state.file = AutostartFile(configHome);
    if (!QFileInfo(state.file).isFile()) return state;
    const QByteArray entry = ReadWholeFile(state.file);
    // The entry is on unless Hidden is true or X-GNOME-Autostart-enabled is false, in any letter
    // case; a missing key reads as empty and so counts as on.
    state.on = EntryValue(entry, "Hidden").compare("true", Qt::CaseInsensitive) != 0 &&
               EntryValue(entry, "X-GNOME-Autostart-enabled").compare("false", Qt::CaseInsensitive) != 0;
    // Only an entry that is on gets a program; an off state leaves it empty.
    if (state.on) state.program = UnquotedExec(EntryValue(entry, "Exec"));
    return state;
}

AutostartState EnableAutostart(const QString& configHome, const QString& program) {
    const QString file = AutostartFile(configHome);
    // mkpath creates the autostart folder with its parents, and succeeds when it already exists.
    if (!QDir().mkpath(QFileInfo(file).absolutePath())) throw EFileError(file, "Cannot make the folder");
    const QByteArray entry = "[Desktop Entry]\n"
                             "Type=Application\n"
                             "Name=多通道智能广播系统\n"
                             "Name[en]=Tessora broadcasting station\n"
                             "Comment=Starts the broadcasting station at login, so that no bell is missed after a restart\n"
                             "Exec=" + QuotedForExec(program).toUtf8() + "\n"
                             "Icon=tessora\n"
                             "Terminal=false\n"
                             "X-GNOME-Autostart-enabled=true\n";
    WriteFileAtomically(file, entry);
    // Reading back returns what the file now says rather than what was meant to be written.
    return ReadAutostart(configHome);
}

AutostartState DisableAutostart(const QString& configHome) {
    const QString file = AutostartFile(configHome);
    // A file that is not there is already off, so it is no error.
    if (QFileInfo::exists(file) && !QFile::remove(file)) throw EFileError(file, "Cannot remove the file");
    return ReadAutostart(configHome);
}

}  // namespace tessora
