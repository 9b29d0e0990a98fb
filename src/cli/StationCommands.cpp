// Commands about the station's place on this computer: its folder and starting at login.
#include "settings/Autostart.h"
#include "cli/Command.h"
#include "lists/FileError.h"
#include "settings/StationFolder.h"

#include <QCoreApplication>

namespace tessora::cli {

namespace {

// Takes no arguments; anything after "where" is a usage error. Prints the folder on one line and
// returns 0.
int Where(const QStringList& args, CliIO& io) {
    if (!args.isEmpty()) throw CliError("usage: tessora-cli where");
    io.out << StationFolder() << '\n';
    return 0;
}

// One tab-separated record: "on FILE PROGRAM" when on, or "off FILE" when off. The program column
// appears only when autostart is on, as the help text says.
void WriteState(QTextStream& out, const AutostartState& state) {
    out << (state.on ? "on" : "off") << '\t' << state.file;
    if (state.on) out << '\t' << state.program;
    out << '\n';
}

int Autostart(const QStringList& args, CliIO& io) {
    // Only exactly one argument is looked at; zero or several leave `what` empty, which matches no
    // word and ends in the usage error.
    const QString what = args.size() == 1 ? args[0] : QString();
    const QString configHome = UserConfigHome();
    try {
        if (what == "on") {
            // The station program is installed beside this one.
            WriteState(io.out, EnableAutostart(configHome, QCoreApplication::applicationDirPath() + "/tessora"));
        } else if (what == "off") {
            WriteState(io.out, DisableAutostart(configHome));
        } else if (what == "status") {
            WriteState(io.out, ReadAutostart(configHome));
        } else {
            throw CliError("usage: tessora-cli autostart on|off|status");
        }
    } catch (const EFileError& e) {
        throw CliError(e.Path + ": " + e.Message);
    }
    return 0;
}

}  // namespace

// Each entry gives the name, synopsis, help text and handler; main merges these with the other
// command groups.
std::vector<CliCommand> stationCommands() {
    return {
        {"where", "where",
         "The folder where the station keeps its files (settings, channels, skins, alarm.wav):\n"
         "the program's own folder for a copy in a folder of its own that it can write, otherwise\n"
         "$XDG_DATA_HOME/tessora (by default ~/.local/share/tessora).",
         Where},
        {"autostart", "autostart on|off|status",
         "Starts the station at login (on), no longer (off), or tells which (status), through\n"
         "$XDG_CONFIG_HOME/autostart/tessora.desktop. Prints  on  FILE  PROGRAM  or  off  FILE.",
         Autostart},
    };
}

}  // namespace tessora::cli
