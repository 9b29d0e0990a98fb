// The player's core: what the channel does at each tick and at the end of a file, and what it
// remembers of failures.
#include "player/ListPlayer.h"

#include "player/Analysis.h"
#include "lists/FileError.h"
#include "lists/FileNames.h"

#include <algorithm>
#include <utility>

namespace tessora {

namespace {

const QString kNoAudioInFolder = QStringLiteral("目录中没有音频文件");
const QString kBadSoundCard = QStringLiteral("声卡索引错误，createmixerplayer");
const QString kNoChannel = QStringLiteral("无法创建directshow播放器");

int32_t ChannelVolume(int32_t volume) { return std::clamp<int32_t>(volume, -10000, 0); }

}  // namespace

TListPlayer::TListPlayer(QObject* parent)
    : QObject(parent),
      // The answers are taken by the tick after they came, as the loop wakes it.
      dayLists_(this, nullptr),
      folderScans_(this, nullptr) {
    FileExists = [this](const QString& path) { return dayLists_.Exists(path); };
}

void TListPlayer::SetFromConfig(const LoadedChannel& loaded) {
    const ChannelConfig& config = loaded.Config;
    Title = config.Title;
    DayListFile = config.DayListFile;
    OwnDayListFile = config.DayListFile;
    SoundCard = config.SoundCard;
    // A damaged record must not leave the channel in a state no one can act on.
    PlayState = config.PlayState <= PlayStopped ? config.PlayState : uint8_t(PlayOn);
    PeriodicListFile = config.PeriodicListFile;
    PeriodicList = loaded.PeriodicLines;
    Volume = ChannelVolume(config.Volume);
    PlayMode = config.PlayMode == ManualMode ? uint8_t(ManualMode) : uint8_t(ListMode);
}

ChannelConfig TListPlayer::Config() const {
    ChannelConfig config;
    config.Title = Title;
    // A list the calendar chose for the day is not the channel's own.
    config.DayListFile = Calendar && PeriodicListFile.isEmpty() ? OwnDayListFile : DayListFile;
    config.SoundCard = SoundCard;
    config.PlayState = PlayState;
    config.PeriodicListFile = PeriodicListFile;
    config.Volume = Volume;
    config.PlayMode = PlayMode;
    return config;
}

// ---------------------------------------------------------------------------------------------
// The channel

void TListPlayer::CreateChannel(int index, const PlayerChannelFactory& factory) {
    if (channel_) return;
    index_ = index;
    if (SoundCard < 0) emit Alert(this, kBadSoundCard);
    try {
        channel_ = factory(SoundCard, index);
    } catch (const std::exception& e) {
        qWarning("tessora: channel %d: %s", index, e.what());
        channel_.reset();
    }
    if (!channel_) {
        channelError_ = kNoChannel;
        Report(AsRunEventKind::Error, QString(), kNoChannel);
        emit Alert(this, kNoChannel);
        return;
    }
    channel_->OnEnd = [this] { EndOfPlay(); };
    channel_->OnError = [this](const QString& message) { ChannelFailed(message); };
}

// ---------------------------------------------------------------------------------------------
// The tick

template <typename Step>
void TListPlayer::Guarded(Step step) {
    // Nothing that fails here may end the channel: it reports in its panel and goes on
    // following its timetable at the next tick.
    try {
        step();
    } catch (const EAnswerPending&) {
        // The file system has not answered yet: a later tick takes its answer.
    } catch (const EFileError& e) {
        Fail(e.Path, e.Message);
    } catch (const std::exception& e) {
        Fail(QString(), QString::fromUtf8(e.what()));
    } catch (...) {
        Fail(QString(), QStringLiteral("unknown error"));
    }
}

void TListPlayer::Tick(const LocalMoment& now) {
    // What the panel shows is no reason to close the channel.
    try {
        UpdatePanel();
    } catch (const std::exception& e) {
        qWarning("tessora: panel of channel %s: %s", qPrintable(Title), e.what());
    }
    if (!channel_) return;
    Guarded([this, &now] { Decide(now); });
}

void TListPlayer::Decide(const LocalMoment& now) {
    channel_->FollowOutputs();
    if (failure_ && failure_->mode != PlayMode) failure_.reset();
    const PlayerChannel::State state = channel_->GetState();
    if (PlayState == PlayPaused) {
        if (state == PlayerChannel::Playing) {
            channel_->Pause();
            ReportSounding(AsRunEventKind::Pause);
        }
    } else if (PlayState == PlayStopped) {
        if (PlayMode == ManualMode || state != PlayerChannel::Stopped) StopChannel();
    } else if (PlayMode == ManualMode) {
        PlayManual();
    } else {
        Schedule(now);
    }
}

void TListPlayer::Schedule(const LocalMoment& now) {
    RetryFailedDayList();
    const PlayItem* item = FindCurrentItem(now, FileExists);
    if (!item) {
        NoCurrentItem();
    } else if (item->Kind == KindFile) {
        PlayFileItem(*item);
    } else if (item->Kind == KindFolder) {
        PlayFolderItem(*item);
    }
    // Device items start nothing: the channel goes on as it was.
}

void TListPlayer::NoCurrentItem() {
    CloseChannel();
    channel_->Stop();
    CurrentItem.Index = -1;
    CurrentItem.Title.clear();
    CurrentItem.Source.clear();
    analysis_.reset();
    analysedFile_.clear();
    failure_.reset();
    failedOpens_.clear();
}

void TListPlayer::PlayFileItem(const PlayItem& item) {
    if (item.Index == CurrentItem.Index) {
        // Closed by its end, a failure or an override: start it again, looping as the item says.
        if (channel_->FileName() != CurrentItem.Source)
            StartFile(CurrentItem.Source, CurrentItem.Loop != 0);
        else
            ResumeIfHeld();
        return;
    }
    CurrentItem = item;
    failure_.reset();
    // The same file in the next item goes on playing as it is; in the log the new item starts.
    if (channel_->FileName() == item.Source) {
        if (channel_->GetState() == PlayerChannel::Playing) BeginSounding();
        return;
    }
    CloseChannel();
    StartFile(item.Source, item.Loop != 0);
}

void TListPlayer::PlayFolderItem(const PlayItem& item) {
    if (item.Index == CurrentItem.Index) {
        if (FolderFiles.isEmpty()) {
            // The folder had no audio file: look again, it may have been filled since.
            FolderFiles = AudioFilesIn(CurrentItem.Source);
            FolderIndex = 0;
        }
        if (FolderFiles.isEmpty()) throw EFileError(CurrentItem.Source, kNoAudioInFolder);
        if (FolderIndex < 0 || FolderIndex >= FolderFiles.size()) FolderIndex = 0;
        if (channel_->FileName() != FolderFiles[FolderIndex])
            PlayFolderFile(FolderIndex);
        else
            ResumeIfHeld();
        return;
    }
    CurrentItem = item;
    failure_.reset();
    // Emptied first: a folder that does not answer must not leave the last item's files to play.
    FolderFiles.clear();
    FolderFiles = AudioFilesIn(CurrentItem.Source);
    FolderIndex = 0;
    if (FolderFiles.isEmpty()) throw EFileError(CurrentItem.Source, kNoAudioInFolder);
    // The first file listed comes first, whatever the order.
    PlayFolderFile(0);
}

void TListPlayer::PlayFolderFile(int index) {
    FolderIndex = index;
    try {
        StartFile(FolderFiles[index], false);
    } catch (...) {
        SkipFailedFolderFile(FolderFiles[index]);
        throw;
    }
}

void TListPlayer::SkipFailedFolderFile(const QString& path) {
    // One file that cannot be played must not silence the rest of the folder: the next tick
    // takes the one after it.
    if (CurrentItem.Kind != KindFolder || FolderIndex < 0 || FolderIndex >= FolderFiles.size() ||
        FolderFiles[FolderIndex] != path)
        return;
    FolderIndex = NextFolderIndex(FolderIndex, int(FolderFiles.size()), CurrentItem.PlayOrder != 0, random_);
}

void TListPlayer::NextFolderFile() {
    // A file that ends just before its item does must not start the next one for the moment
    // until the next tick.
    if (FolderFiles.isEmpty() || !IsDueAt(CurrentItem, Clock().timeOfDay)) {
        channel_->Open(QString());
        return;
    }
    PlayFolderFile(NextFolderIndex(FolderIndex, int(FolderFiles.size()), CurrentItem.PlayOrder != 0, random_));
}

void TListPlayer::PlayManual() {
    if (ManualFile.isEmpty()) {
        CloseChannel();
        channel_->Stop();
        return;
    }
    if (channel_->FileName() != ManualFile) {
        StopChannel();
        StartFile(ManualFile, ManualLoop);
    }
    ResumeIfHeld();
}

void TListPlayer::ResumeIfHeld() {
    // A paused file goes on where it paused, a stopped one from its beginning. Called once the
    // due file is open: resuming another one (left by an override) would sound it for a moment.
    const PlayerChannel::State state = channel_->GetState();
    if (channel_->FileName().isEmpty() || state == PlayerChannel::Playing) return;
    // A file that has played to its end is not held: its end notice may still be queued behind
    // this tick, or dropped by a Play here, so it is taken as its end now, never played twice.
    if (channel_->Ended()) {
        EndOfPlay();
        return;
    }
    // What went out while nothing was logged (an override's file) is no part of this sound.
    if (!sounding_) channel_->TakeOutputPeak();
    channel_->Play();
    if (state == PlayerChannel::Paused && sounding_)
        ReportSounding(AsRunEventKind::Resume);
    else
        BeginSounding();  // a stopped file starts again from its beginning
}

void TListPlayer::StartFile(const QString& path, bool loop) {
    // Opened off the GUI thread, where a file on a share that stopped answering can hang; the
    // result plays it (at once, for a file that opens at once) or shows why it cannot.
    if (channel_->OpeningFile() == path) return;
    // A file that failed stays failed until it changes on disk; trying it again at every tick
    // would decode it twice a second for nothing.
    const auto known = failedOpens_.constFind(path);
    channel_->OpenAsync(
        path, [this, loop](const TOpenResult& result) { OpenFinished(result, loop); },
        known == failedOpens_.constEnd() ? std::nullopt : std::optional<TOpenResult>(*known));
}

void TListPlayer::OpenFinished(const TOpenResult& result, bool loop) {
    Guarded([&] {
        if (!result.error.isEmpty()) {
            failedOpens_.insert(result.fileName, result);
            SkipFailedFolderFile(result.fileName);
            throw EFileError(result.fileName, result.error);
        }
        failedOpens_.remove(result.fileName);
        try {
            PlayOpened(loop);
        } catch (...) {
            SkipFailedFolderFile(result.fileName);
            throw;
        }
    });
}

void TListPlayer::PlayOpened(bool loop) {
    const QString path = channel_->FileName();
    try {
        channel_->SetLoop(loop);
        // Before Play, so that the file does not begin at full level.
        channel_->SetVolume(ChannelVolume(Volume));
        // What went out while nothing was logged (an override's file) is no part of this sound.
        if (!sounding_) channel_->TakeOutputPeak();
        // Paused or stopped while it opened: it waits, open, for the play button.
        if (PlayState == PlayOn) channel_->Play();
    } catch (const std::exception& e) {
        // Most likely the sound card; the panel names the file that could not start.
        throw EFileError(path, QString::fromUtf8(e.what()));
    }
    ReplaceAnalysis();
    BeginSounding();
    if (panel_) {
        panel_->SetFileLabel(FileNameOf(path));
        panel_->SetProgressRange(0, int(channel_->Length()));
    }
    failure_.reset();
}

// ---------------------------------------------------------------------------------------------
// Failures

void TListPlayer::Fail(const QString& path, const QString& message) {
    // A file that stays bad fails at every tick; the log hears of it once.
    const bool known = failure_ && failure_->path == path && failure_->message == message && failure_->mode == PlayMode;
    CloseQuietly();
    failure_ = Failure{path, message, PlayMode};
    if (!known) Report(AsRunEventKind::Error, path, message);
    ShowFailure();
}

void TListPlayer::CloseQuietly() {
    analysis_.reset();
    analysedFile_.clear();
    if (!channel_) return;
    try {
        CloseChannel();
    } catch (const std::exception& e) {
        qWarning("tessora: closing channel %s: %s", qPrintable(Title), e.what());
    }
}

void TListPlayer::ChannelFailed(const QString& message) {
    const QString path = channel_->FileName();
    // Playing again: the failure was of a file the player has since left behind.
    if (channel_->GetState() == PlayerChannel::Playing) {
        qWarning("tessora: %s: %s", qPrintable(path), qPrintable(message));
        return;
    }
    EndSounding(AsRunEventKind::Stop);
    Report(AsRunEventKind::Error, path, message);
    // The channel stopped in the middle of the file: go on as after its end (the next file of
    // a folder, the item's file again, or silence after a single file).
    EndOfPlay();
    if (channel_ && (channel_->GetState() == PlayerChannel::Playing || !channel_->OpeningFile().isEmpty())) {
        qWarning("tessora: %s: %s", qPrintable(path), qPrintable(message));
        return;
    }
    CloseQuietly();
    failure_ = Failure{path, message, PlayMode};
    ShowFailure();
}

// ---------------------------------------------------------------------------------------------
// End of a file

void TListPlayer::EndOfPlay() {
    if (!channel_) return;
    EndSounding(AsRunEventKind::End);
    Guarded([this] {
        if (PlayMode == ManualMode) {
            // A single file plays once; a looping one (the alarm) goes on. Closing it at once
            // also voids an end notice still on its way for it.
            if (!channel_->Loop()) {
                ManualFile.clear();
                channel_->Open(QString());
            }
        } else if (CurrentItem.Kind == KindFile) {
            // While the item is current the next tick starts the file again.
            channel_->Open(QString());
            if (panel_) panel_->SetCaption(Title + QStringLiteral("停止"));
        } else if (CurrentItem.Kind == KindFolder && CurrentItem.Index != -1) {
            NextFolderFile();
        }
    });
}

}  // namespace tessora
