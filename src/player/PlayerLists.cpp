// The player's lists and folders, read through TDayListSource and TFileQuery off the GUI thread:
// the day list at start, a periodic list's or the calendar's day list, the retry of one that
// failed, a list chosen by hand, and a folder item's files.
#include "player/ListPlayer.h"

#include "lists/FileError.h"
#include "lists/FileNames.h"
#include "lists/PeriodicList.h"

#include <utility>

namespace tessora {

void TListPlayer::SetRunner(OffGuiRunner& runner) {
    dayLists_.SetRunner(runner);
    folderScans_.SetRunner(runner);
}

void TListPlayer::LoadDayList() {
    if (DayListFile.isEmpty()) return;
    CurrentItem.Index = -1;
    try {
        LoadDayListFile(DayListFile);
    } catch (const EFileError& e) {
        // Shown from the first tick on; Schedule tries the file again.
        failure_ = Failure{e.Path, e.Message, ListMode};
    } catch (const EAnswerPending&) {
        // Schedule takes its answer at the first tick after it came.
    }
}

void TListPlayer::LoadDayListFile(const QString& path) {
    DayList.Clear();
    DayList = dayLists_.Load(path);
}

void TListPlayer::RetryFailedDayList() {
    // A periodic list reloads its day list by itself; a plain one is retried here.
    if (!PeriodicListFile.isEmpty() || DayListFile.isEmpty() || dayLists_.FailedPath() != DayListFile) return;
    LoadDayListFile(DayListFile);
    CurrentItem.Index = -1;
}

// The folder item's files; raises when the folder's file system does not answer in time.
QStringList TListPlayer::AudioFilesIn(const QString& folder) {
    std::optional<QStringList> files = folderScans_.Ask(folder, [folder] {
        QStringList found;
        ScanAudioFiles(folder, found);
        return found;
    });
    if (files) return std::move(*files);
    if (folderScans_.Late(folder)) throw EFileError(folder, kNoAnswer);
    throw EAnswerPending{};
}

TListPlayer::ListFileRead TListPlayer::ReadListFile(const QString& path) {
    const QString extension = LowerExtension(path);
    ListFileRead read;
    if (extension == QStringLiteral(".lst")) {
        TPlayList list;
        list.LoadFromFile(path);
        read.DayList = std::move(list);
    } else if (extension == QStringLiteral(".lsm")) {
        read.Periodic = ReadPeriodicList(path);
    }
    return read;
}

void TListPlayer::TakeListFile(const QString& path, ListFileRead read) {
    // Read first: a list that cannot be read left the channel with the one it had.
    if (read.DayList) {
        dayLists_.Forget();
        PeriodicListFile.clear();
        PeriodicList.clear();
        DayListFile = path;
        OwnDayListFile = path;
        DayList = std::move(*read.DayList);
        CurrentItem.Index = -1;
        PlayState = PlayOn;
        Start();
    } else if (read.Periodic) {
        PeriodicList = std::move(*read.Periodic);
        PeriodicListFile = path;
    }
}

}  // namespace tessora
