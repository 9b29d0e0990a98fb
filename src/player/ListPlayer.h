#pragma once
// The channel player: makes one configured channel sound by itself. A thread of its own wakes
// every half second and has Tick run on the GUI thread, which decides everything. Its jobs live
// in files of their own: the decisions (ListPlayer.cpp), the loop (PlayerLoop.cpp), the day lists
// (PlayerLists.cpp over TDayListSource), the as-run entries (PlayerAsRun.cpp) and the panel
// (PlayerPanel.cpp, its texts from PanelTextsOf).

#include "asrun/AsRunEvent.h"
#include "settings/ChannelFile.h"
#include "player/ChannelPanelView.h"
#include "lists/CurrentItem.h"
#include "player/DayListSource.h"
#include "player/FileQuery.h"
#include "player/FolderPlay.h"
#include "player/PanelTexts.h"
#include "player/PlayerChannel.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace tessora {


class TAnalysis;

class TListPlayer : public QObject, public ChannelTimetable {
    Q_OBJECT
public:
    explicit TListPlayer(QObject* parent = nullptr);
    ~TListPlayer() override;

    // Fields from the channel file (a record and, for a periodic list, its lines).
    void SetFromConfig(const LoadedChannel& loaded);
    ChannelConfig Config() const;

    QString Title;
    uint8_t PlayMode = ListMode;
    uint8_t SavedPlayMode = ListMode;
    QString ManualFile;
    // The manual file repeats without a gap from its first play (an override that loops, the
    // alarm); a single file chosen by hand plays once.
    bool ManualLoop = false;
    // The override that holds the channel ("全呼", "告警"), named in the panel's title; empty
    // when none does.
    QString TakenBy;
    // An override holds the channel (named or not): SavedPlayMode is the mode to go back to.
    bool TakenOver = false;
    int32_t FolderIndex = 0;
    QStringList FolderFiles;
    int32_t SoundCard = 0;
    int32_t Volume = 0;
    uint8_t PlayState = PlayOn;
    QString Memo;
    // Why the station's calendar file could not be read whole; empty when it could. The panel's
    // list line says so while it lasts (the station keeps the calendar it read last).
    QString CalendarTrouble;

    // GUI thread, once, before Start. A negative SoundCard, and a channel that cannot be made,
    // are reported through Alert. A player without a channel still runs: its caption shows
    // the error and it stays silent.
    void CreateChannel(int index, const PlayerChannelFactory& factory);
    PlayerChannel* Channel() const { return channel_.get(); }
    void SetPanel(ChannelPanelView* panel) { panel_ = panel; }
    ChannelPanelView* Panel() const { return panel_; }

    // The scheduling step; `now` is the local date and time. GUI thread.
    void Tick(const LocalMoment& now);
    void Tick() { Tick(Clock()); }
    // The local date and time, for Tick() and for the end of a file (tests give their own).
    std::function<LocalMoment()> Clock = &LocalMoment::Now;

    // The thread: Start runs Tick on the GUI thread every 500 ms plus the tick's time; starting a
    // running or ended player does nothing. Terminate asks the loop to end (at once, even in
    // its pause); Teardown follows on the GUI thread (also for a player never started) and then
    // `Finished` is emitted. Destroying a running player tells its loop to end, without Finished;
    // nothing waits for the loop's thread, which ends by itself.
    // Nothing that fails in a tick ends the player: the failure shows in its panel.
    void Start();
    void Terminate();
    // From Start until Teardown has run.
    bool IsRunning() const { return loop_ && !finished_; }

    // Why the channel is failing, as its panel shows it after "(错误)"; empty while it is not.
    QString FailureText() const {
        if (!channel_) return channelError_;
        return failure_ && PlayState == PlayOn && failure_->mode == PlayMode ? failure_->message : QString();
    }

    // Loads DayList from DayListFile, as at start. A list that cannot be read leaves the channel
    // silent with the reason in its panel for as long as the failure lasts; the file is tried
    // again once it changes on disk, so a list that becomes readable plays the same day.
    void LoadDayList();

    // What a chosen list file (".lst" or ".lsm") holds; another extension holds nothing.
    struct ListFileRead {
        std::optional<TPlayList> DayList;
        std::optional<tessora::PeriodicList> Periodic;
    };
    // Reads it; raises EFileError. It may wait on a file system: not on the GUI thread.
    static ListFileRead ReadListFile(const QString& path);
    // Takes a list file read by ReadListFile as the station's commands do. GUI thread.
    void TakeListFile(const QString& path, ListFileRead read);
    // Both at once, on the calling thread (tests). Raises EFileError when the file cannot be
    // read; the channel then keeps the list it had.
    void ApplyListFile(const QString& path) { TakeListFile(path, ReadListFile(path)); }

    // Whether a day list named by the periodic list exists, asked without waiting for a file
    // system that does not answer (tests give their own).
    FileExistsTest FileExists;
    // Where the file system questions of the tick run (the day lists, their existence, folder
    // scans); tests that step simulated time answer them inline.
    void SetRunner(OffGuiRunner& runner);
    // Random folder order draws from this; tests seed it.
    void SeedRandom(uint32_t seed) { random_.seed(seed); }

    // What the channel sounds, for the as-run log: starts (with an item's delay), ends and stops
    // (with the peak level heard), pauses, resumes and errors, each with the channel's index and
    // title and the time from Clock. GUI thread.
    std::function<void(const AsRunEvent& event)> OnAsRun;

signals:
    // After Teardown; the main window removes the panel (and may deleteLater the player).
    void Finished(TListPlayer* player);
    // A text for the operator's message box: a failure of CreateChannel.
    void Alert(TListPlayer* player, const QString& text);

private:
    struct Failure {
        QString path;     // the file or folder that failed, for the file label
        QString message;
        uint8_t mode = ListMode;
    };
    // The file the channel sounds since it began, for the as-run log.
    struct Sounding {
        QString file;
        std::optional<int32_t> item;
        QString itemTitle;
        int peak = 0;  // the highest level sent to the output, 0..100 (the gauges' scale)
    };

    void LoadDayListFile(const QString& path) override;
    void DayRuleChanged() override;
    void RetryFailedDayList();

    void EndOfPlay();
    // Run on the GUI thread at the loop's request.
    Q_INVOKABLE void Teardown();
    Q_INVOKABLE void RunTickFromLoop();
    QStringList AudioFilesIn(const QString& folder);

    void UpdatePanel();
    // What the panel's texts are made from; the failure shown only when `showFailure`.
    PanelState PanelStateNow(bool showFailure) const;
    void MeasureLevels();
    void ShowLevels();
    void Decide(const LocalMoment& now);
    void Schedule(const LocalMoment& now);
    void PlayFileItem(const PlayItem& item);
    void PlayFolderItem(const PlayItem& item);
    void PlayManual();
    void ResumeIfHeld();
    void NoCurrentItem();
    void NextFolderFile();
    void PlayFolderFile(int index);
    void StartFile(const QString& path, bool loop);
    void OpenFinished(const TOpenResult& result, bool loop);
    void PlayOpened(bool loop);
    void SkipFailedFolderFile(const QString& path);
    void ReplaceAnalysis();
    void Fail(const QString& path, const QString& message);
    void CloseQuietly();
    void ShowFailure();
    void ChannelFailed(const QString& message);

    // The channel's sound, as the as-run log hears of it.
    void CloseChannel();  // closes it, a sounding file noted as stopped
    void StopChannel();   // stops and rewinds it, likewise
    void BeginSounding();
    void EndSounding(AsRunEventKind kind);  // End or Stop, with the peak heard
    void ReportSounding(AsRunEventKind kind);  // Pause or Resume of what sounds
    void Report(AsRunEventKind kind, const QString& file, const QString& detail);  // of the current item, if any
    void Tell(AsRunEventKind kind, const QString& file, const QString& detail, std::optional<int32_t> item,
              const QString& itemTitle);
    bool InItem() const { return PlayMode == ListMode && CurrentItem.Index != -1; }
    template <typename Step> void Guarded(Step step);

    std::unique_ptr<PlayerChannel> channel_;
    std::unique_ptr<TAnalysis> analysis_;
    ChannelPanelView* panel_ = nullptr;
    // What the loop's thread shares with the player; the thread keeps its own share, so that a
    // player ended or destroyed never waits for it.
    struct Loop;
    std::shared_ptr<Loop> loop_;       // from Start on
    bool terminated_ = false;
    bool finished_ = false;
    bool tornDown_ = false;

    QString channelError_;              // why the player has no channel
    std::optional<Failure> failure_;    // the last failure, shown until something plays again
    // Files that failed to open, as they were then: tried again once they change on disk.
    QHash<QString, TOpenResult> failedOpens_;
    TDayListSource dayLists_;           // the day lists, read off the GUI thread
    TFileQuery<QStringList> folderScans_;  // folder items' files, likewise
    QString analysedFile_;              // the file analysis_ was made for
    std::optional<Sounding> sounding_;  // what the channel sounds, until it ends or stops
    int index_ = -1;                    // the channel index
    FolderRandom random_{std::random_device{}()};
};

}  // namespace tessora
