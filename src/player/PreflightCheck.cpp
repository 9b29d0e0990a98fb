/*
 * Checks, before playing, what each channel of the station would sound on a given date and
 * collects every problem as a CheckFinding. CheckStation first reports the station calendar's bad
 * lines and unreadable list targets, then runs one ChannelCheck per channel in channel order. Each
 * ChannelCheck tests the sound card number, reads the day's list through the calendar, and checks
 * each item's times, then its file or folder. All channels share one cache of reader answers, so a
 * file named by many items is opened only once. The CheckEnvironment supplies the output count,
 * the calendar and the playability test.
 */
#include "player/PreflightCheck.h"

#include "audio/AudioFileRead.h"
#include "settings/ChannelDay.h"
#include "lists/CurrentItem.h"
#include "lists/DateTimeValue.h"
#include "lists/FileError.h"
#include "player/FolderPlay.h"
#include "audio/SoundMixer.h"
#include "settings/StationCalendarFile.h"

#include <QFileInfo>
#include <QHash>

#include <algorithm>

namespace tessora {

namespace {

// The whole milliseconds of the day at which an item qualifies as due, both ends included.
struct DueWindow {
    int64_t from = 0, to = 0;
};

// Nothing when no moment qualifies: an item is due from 1 ms after its start to 1 ms before its end.
std::optional<DueWindow> DueWindowOf(const PlayItem& item) {
    // A window needs at least one whole millisecond strictly inside: start 0 and end 1 give
    // nothing; start 0 and end 2 give the window {1, 1}.
    const int64_t start = TimeOfDayMs(item.StartTime), end = TimeOfDayMs(item.EndTime);
    if (end - start < 2) return std::nullopt;
    return DueWindow{start + 1, end - 1};
}

// The earlier items whose times overlap item `k`'s, when together they cover every moment of
// it, so that the scan in list order never reaches it; nothing when some moment is left to it.
std::optional<std::vector<int32_t>> CoveringItems(const std::vector<PlayItem>& items, size_t k, DueWindow window) {
    std::vector<std::pair<DueWindow, int32_t>> overlapping;
    for (size_t j = 0; j < k; ++j) {
        const auto other = DueWindowOf(items[j]);
        // Both ends are included in the test, so windows that share only one millisecond still
        // overlap.
        if (other && other->to >= window.from && other->from <= window.to) overlapping.push_back({*other, items[j].Index});
    }
    std::sort(overlapping.begin(), overlapping.end(), [](const auto& a, const auto& b) { return a.first.from < b.first.from; });
    // The moments are continuous: windows that meet at a millisecond leave no moment between them.
    int64_t coveredTo = window.from - 1;
    for (const auto& [other, index] : overlapping) {
        // The gap is tested on real time, not whole milliseconds. For window {1000, 2000}, earlier
        // windows {500, 1500} and {1500, 2500} cover it. With {1501, 2500} instead, the moments
        // between 1500 and 1501 are left, so the loop breaks and the item can be due.
        if (other.from > std::max(coveredTo, window.from)) break;
        coveredTo = std::max(coveredTo, other.to);
    }
    // Once covered, every overlapping earlier item is named, sorted by item index, even those the
    // coverage did not need.
    if (coveredTo < window.to) return std::nullopt;
    std::vector<int32_t> indexes;
    for (const auto& entry : overlapping) indexes.push_back(entry.second);
    std::sort(indexes.begin(), indexes.end());
    return indexes;
}

QString IndexList(const std::vector<int32_t>& indexes) {
    QStringList texts;
    for (int32_t index : indexes) texts << QString::number(index);
    return texts.join(QStringLiteral(", "));
}

QString NotRegularReason(const QString& path) {
    const QFileInfo info(path);
    // A dangling symbolic link gets its own reason; a pipe, a device or any other non-regular
    // entry gets the general one.
    if (info.isSymLink() && !info.exists()) return QStringLiteral("A link that leads nowhere");
    return QStringLiteral("Not a regular file");
}

// Holds references to the caller's config, environment, reader cache and findings: it must not
// outlive them.
class ChannelCheck {
public:
    ChannelCheck(int channel, const ChannelConfig& config, const CheckEnvironment& environment,
                 QHash<QString, std::optional<QString>>& readerAnswers, std::vector<CheckFinding>& findings)
        : channel_(channel), config_(config), environment_(environment), readerAnswers_(readerAnswers),
          findings_(findings) {}

    void Run(const QDate& date) {
        CheckSoundCard();
        ChannelDay day;
        // ChannelDayOf raises EFileError when the day's list cannot be read. The channel then gets
        // only that finding, after any sound card finding.
        try {
            const StationCalendar* calendar = environment_.Calendar ? FollowedCalendar(*environment_.Calendar) : nullptr;
            day = ChannelDayOf(config_, date, calendar, channel_);
        } catch (const EFileError& e) {
            Add(nullptr, CheckProblem::ListUnreadable, e.Path + ": " + e.Message, e.Path);
            return;
        }
        // Each pair of calendar lines that tie for this channel on this date is reported; the
        // later line is the one that decides.
        if (environment_.Calendar)
            for (const auto& [earlier, later] : environment_.Calendar->Ties(channel_, date))
                Add(nullptr, CheckProblem::CalendarTie,
                    QString("calendar lines %1 and %2 both span %3 days on %4; line %2 decides")
                        .arg(earlier->Line)
                        .arg(later->Line)
                        .arg(later->Span())
                        .arg(date.toString(QStringLiteral("yyyy-MM-dd"))),
                    QString());
        if (day.Choice.Silent()) return;  // a day the calendar silences has nothing to check
        if (day.ListFile.isEmpty()) {
            // The finding names the periodic list file, since no day list file was chosen.
            Add(nullptr, CheckProblem::NoList, day.NoListReason, config_.PeriodicListFile);
            return;
        }
        // A damaged list is still checked item by item.
        if (!day.List.Damage.isEmpty())
            Add(nullptr, CheckProblem::ListDamaged, day.ListFile + ": " + day.List.Damage, day.ListFile);
        const auto& items = day.List.Items;
        for (size_t k = 0; k < items.size(); ++k) CheckItem(items, k);
    }

private:
    // A null item makes a finding about the whole channel, with no item index or title.
    void Add(const PlayItem* item, const QString& problem, const QString& detail, const QString& file) {
        CheckFinding finding;
        finding.Channel = channel_;
        finding.Title = config_.Title;
        if (item) {
            finding.Item = item->Index;
            finding.ItemTitle = item->Title;
        }
        finding.Problem = problem;
        finding.Detail = detail;
        finding.File = file;
        findings_.push_back(std::move(finding));
    }

    void CheckSoundCard() {
        // Valid cards run from 0 to OutputCount - 1. With 2 outputs, card 3 gives "sound card 3;
        // the outputs are 0 to 1", and with 0 outputs every card fails.
        if (config_.SoundCard >= 0 && config_.SoundCard < environment_.OutputCount) return;
        const QString outputs = environment_.OutputCount > 0
                                    ? QString("the outputs are 0 to %1").arg(environment_.OutputCount - 1)
                                    : QStringLiteral("there is no output");
        Add(nullptr, CheckProblem::NoDevice, QString("sound card %1; %2").arg(config_.SoundCard).arg(outputs), QString());
    }

    void CheckItem(const std::vector<PlayItem>& items, size_t k) {
        const PlayItem& item = items[k];
        const auto window = DueWindowOf(item);
        // This test must come before the window test: DueWindowOf also gives nothing for reversed
        // times, which would otherwise be reported as "lasts less than 2 ms".
        if (TimeOfDayMs(item.StartTime) >= TimeOfDayMs(item.EndTime)) {
            Add(&item, CheckProblem::BadTimes,
                QString("start %1 is not before end %2").arg(FormatTimeOfDay(item.StartTime), FormatTimeOfDay(item.EndTime)),
                item.Source);
            return;
        }
        if (!window) {
            Add(&item, CheckProblem::NeverDue, QStringLiteral("it lasts less than 2 ms"), item.Source);
            return;
        }
        if (const auto covering = CoveringItems(items, k, *window)) {
            // The wording follows the count: one item gives "earlier item 3 covers its whole
            // time", two give "earlier items 1, 2 cover its whole time".
            Add(&item, CheckProblem::NeverDue,
                QString("earlier item%1 %2 cover%3 its whole time")
                    .arg(covering->size() == 1 ? "" : "s", IndexList(*covering), covering->size() == 1 ? "s" : ""),
                item.Source);
            return;
        }
        // Only file and folder items have a source to check; items of any other kind stop after
        // their times.
        if (item.Kind == KindFile) CheckFile(item);
        if (item.Kind == KindFolder) CheckFolder(item);
    }

    void CheckFile(const PlayItem& item) {
        if (item.Source.isEmpty()) {
            Add(&item, CheckProblem::FileMissing, QStringLiteral("the item names no file"), item.Source);
            return;
        }
        // A missing file's finding gives just its path as the detail.
        if (!QFileInfo::exists(item.Source)) {
            Add(&item, CheckProblem::FileMissing, item.Source, item.Source);
            return;
        }
        if (const auto why = WhyUnplayable(item.Source)) Add(&item, CheckProblem::FileUnplayable, *why, item.Source);
    }

    void CheckFolder(const PlayItem& item) {
        // A path that exists but is not a folder is reported the same way as a missing folder.
        if (!QFileInfo(item.Source).isDir()) {
            Add(&item, CheckProblem::FolderEmpty, QStringLiteral("no such folder: ") + item.Source, item.Source);
            return;
        }
        QStringList files, notRegular;
        // ScanAudioFiles fills `files` with the audio files it found and `notRegular` with the
        // entries it passed over.
        ScanAudioFiles(item.Source, files, &notRegular);
        // Folder play passes over a pipe or a device with an audio file's name: it never sounds.
        for (const QString& entry : notRegular)
            Add(&item, CheckProblem::FileUnplayable, entry + ": " + NotRegularReason(entry), entry);
        // The non-regular entries are reported first, so a folder holding only those gets both
        // kinds of finding.
        if (files.isEmpty()) {
            Add(&item, CheckProblem::FolderEmpty,
                item.Source + QStringLiteral(" holds no .mp3, .wav, .mid or .wma file"), item.Source);
            return;
        }
        // Folder play skips a file it cannot play, but the operator should hear of it.
        for (const QString& file : files)
            if (const auto why = WhyUnplayable(file))
                Add(&item, CheckProblem::FileUnplayable, file + ": " + *why, file);
    }

    std::optional<QString> WhyUnplayable(const QString& path) {
        // The cache keeps refusals and successes alike (nothing means playable), so a path is
        // judged once per station check.
        const auto known = readerAnswers_.constFind(path);
        if (known != readerAnswers_.constEnd()) return *known;
        // A pipe or a device could hold the reader for ever: only plain files are opened.
        const std::optional<QString> answer = QFileInfo(path).isFile()
                                                  ? environment_.WhyUnplayable(path)
                                                  : std::optional<QString>(NotRegularReason(path));
        readerAnswers_.insert(path, answer);
        return answer;
    }

    int channel_;
    const ChannelConfig& config_;
    const CheckEnvironment& environment_;
    QHash<QString, std::optional<QString>>& readerAnswers_;
    std::vector<CheckFinding>& findings_;
};

// The calendar's own findings stand for the station, as its events do in the as-run log.
constexpr int kCalendarChannel = -1;

std::optional<QString> WhyTheReaderRefuses(const QString& path) {
    try {
        // Constructing the reader opens the file. Any std::exception it raises becomes the reason,
        // given as its UTF-8 what() text.
        TAudioFileReader reader(path);
        return std::nullopt;
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
}

}  // namespace

// The real environment: the mixer's output device count, and the refusal of the audio file reader.
CheckEnvironment AudioCheckEnvironment() { return {TSoundMixer::DeviceCount(), WhyTheReaderRefuses}; }

static void CheckCalendar(const StationCalendar& calendar, int channelCount, const QDate& date,
                   std::vector<CheckFinding>& findings) {
    // Calendar findings carry channel -1 and no title or item. Their detail reads "<calendar file
    // name>:<line>: <text>".
    const auto add = [&findings](const QString& problem, int line, const QString& detail, const QString& file) {
        findings.push_back({kCalendarChannel, QString(), std::nullopt, QString(), problem,
                            QString("%1:%2: %3").arg(kCalendarFileName).arg(line).arg(detail), file});
    };
    std::vector<CalendarProblem> bad = calendar.Problems;
    for (const CalendarProblem& p : calendar.UnknownChannels(channelCount)) bad.push_back(p);
    // The calendar's own problems and its lines naming channels beyond channelCount are merged and
    // reported in line order.
    std::sort(bad.begin(), bad.end(), [](const auto& a, const auto& b) { return a.Line < b.Line; });
    for (const CalendarProblem& p : bad) add(CheckProblem::CalendarBadLine, p.Line, p.Text, QString());
    for (const CalendarRule& rule : calendar.Rules) {
        // Only list rules are checked, and only those whose range has not ended before `date`.
        // Each such list is loaded in full to see whether it can be read.
        if (rule.Target != CalendarTarget::List || rule.To < date) continue;
        try {
            TPlayList list;
            list.LoadFromFile(rule.ListPath);
        } catch (const EFileError& e) {
            add(CheckProblem::CalendarTargetMissing, rule.Line, rule.ListPath + ": " + e.Message, rule.ListPath);
        }
    }
}

std::vector<CheckFinding> CheckStation(const std::vector<ChannelConfig>& channels, const QDate& date,
                                       const CheckEnvironment& environment) {
    std::vector<CheckFinding> findings;
    if (environment.Calendar) CheckCalendar(*environment.Calendar, int(channels.size()), date, findings);
    // Lives for one CheckStation call, so a file changed between checks is judged afresh.
    QHash<QString, std::optional<QString>> readerAnswers;  // a file used by many items is opened once
    for (size_t c = 0; c < channels.size(); ++c)
        ChannelCheck(static_cast<int>(c), channels[c], environment, readerAnswers, findings).Run(date);
    return findings;
}

}  // namespace tessora
