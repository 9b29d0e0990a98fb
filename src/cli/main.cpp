// tessora-cli: the station's files and sound from the command line.
#include "audio/AudioOutput.h"
#include "cli/Command.h"

#include <QCoreApplication>
#include <QString>
#include <QTextStream>

#include <cstdio>

using namespace tessora::cli;

namespace {

// This order sets both the help order and the lookup order; main runs the first command with a
// matching name.
std::vector<CliCommand> allCommands() {
    auto commands = listCommands();
    for (auto& c : audioCommands()) commands.push_back(std::move(c));
    for (auto& c : stationCommands()) commands.push_back(std::move(c));
    for (auto& c : airingCommands()) commands.push_back(std::move(c));
    for (auto& c : tokenCommands()) commands.push_back(std::move(c));
    for (auto& c : calendarCommands()) commands.push_back(std::move(c));
    return commands;
}

// Each line of a description is indented six spaces under its synopsis.
QString helpText(const std::vector<CliCommand>& commands) {
    QString text =
        "Usage: tessora-cli COMMAND [ARGUMENTS]\n"
        "The command-line companion of the Tessora broadcasting station.\n"
        "Output is UTF-8, one record per line, fields separated by one TAB.\n"
        "On an error one line goes to stderr, nothing is written, and the exit status is 1.\n\n"
        "Commands:\n";
    for (const auto& c : commands) {
        text += "  tessora-cli " + c.synopsis + "\n";
        for (const auto& line : c.description.split('\n')) text += "      " + line + "\n";
        text += "\n";
    }
    text += "  tessora-cli --help\n      Shows this text.\n";
    return text;
}

// A UTF-8 line on stderr with the program name as prefix.
void printError(const QString& message) {
    QTextStream err(stderr);
    err.setEncoding(QStringConverter::Utf8);
    err << "tessora-cli: " << message << "\n";
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // A command answers now: it does not wait for a sound server that is not up.
    tessora::AudioOutput::SetDefaultWaitSeconds(0);
    // Drops the program's own path.
    QStringList args = app.arguments().mid(1);
    const auto commands = allCommands();

    // With no arguments the help is printed but the exit status is 1; asking for help explicitly
    // gives 0.
    if (args.isEmpty() || args.first() == "--help" || args.first() == "-h" || args.first() == "help") {
        QTextStream(stdout) << helpText(commands);
        return args.isEmpty() ? 1 : 0;
    }

    // Removes the command name, so the handler sees only its own arguments.
    const QString name = args.takeFirst();
    for (const auto& command : commands) {
        if (command.name != name) continue;
        QTextStream in(stdin);
        in.setEncoding(QStringConverter::Utf8);
        QString buffered;
        QTextStream bufferedOut(&buffered);
        QTextStream liveOut(stdout);
        liveOut.setEncoding(QStringConverter::Utf8);
        // A non-streaming command writes into `buffered`, which reaches stdout only after run
        // returns, so an error leaves stdout untouched. A streaming command writes live, so output
        // written before an error stays.
        CliIO io{in, command.streams ? liveOut : bufferedOut};
        try {
            const int status = command.run(args, io);
            // Flushes so that `buffered` holds everything before it is copied out.
            io.out.flush();
            if (!command.streams) {
                liveOut << buffered;
                liveOut.flush();
            }
            return status;
        } catch (const std::exception& e) {
            // Pushes out any live output before the error line.
            liveOut.flush();
            printError(QString::fromStdString(e.what()));
            return 1;
        }
    }
    // No command matched the name.
    printError(QString("unknown command \"%1\"; see tessora-cli --help").arg(name));
    return 1;
}
