// The player's entries in the as-run log: what the channel sounds (starts with an item's delay,
// ends and stops with the peak level heard, pauses, resumes), its errors and the lists it follows.
#include "player/ListPlayer.h"

#include "player/Analysis.h"

#include <algorithm>
#include <utility>

namespace tessora {

void TListPlayer::CloseChannel() {
    EndSounding(AsRunEventKind::Stop);
    channel_->Open(QString());
}

void TListPlayer::StopChannel() {
    EndSounding(AsRunEventKind::Stop);
    channel_->Stop();
}

void TListPlayer::BeginSounding() {
    EndSounding(AsRunEventKind::Stop);  // a file replaced while it sounded
    sounding_ = Sounding{channel_->FileName(), std::nullopt, QString(), 0};
    if (InItem()) {
        sounding_->item = CurrentItem.Index;
        sounding_->itemTitle = CurrentItem.Title;
    }
    QString delay;
    if (sounding_->item) delay = QString::number(MsOfDay(Clock()) - TimeOfDayMs(CurrentItem.StartTime));
    Report(AsRunEventKind::Start, sounding_->file, delay);
}

void TListPlayer::EndSounding(AsRunEventKind kind) {
    if (!sounding_) return;
    Sounding ended = *std::exchange(sounding_, std::nullopt);
    // Every sample sent to the output since it began counts, however short the file.
    if (channel_) ended.peak = std::max(ended.peak, GaugeLevel(channel_->TakeOutputPeak()));
    Tell(kind, ended.file, QString::number(ended.peak), ended.item, ended.itemTitle);
}

void TListPlayer::ReportSounding(AsRunEventKind kind) {
    if (sounding_) Tell(kind, sounding_->file, QString(), sounding_->item, sounding_->itemTitle);
}

void TListPlayer::Report(AsRunEventKind kind, const QString& file, const QString& detail) {
    if (InItem())
        Tell(kind, file, detail, CurrentItem.Index, CurrentItem.Title);
    else
        Tell(kind, file, detail, std::nullopt, QString());
}

void TListPlayer::Tell(AsRunEventKind kind, const QString& file, const QString& detail, std::optional<int32_t> item,
                       const QString& itemTitle) {
    if (OnAsRun) OnAsRun(AsRunEvent{Clock(), index_, Title, kind, item, itemTitle, file, detail});
}

void TListPlayer::DayRuleChanged() {
    // The log says which list the calendar put in the channel's place, and under which rule.
    QString file;
    if (!DayRule || DayRule->Target == CalendarTarget::Base)
        file = PeriodicListFile.isEmpty() ? OwnDayListFile : PeriodicListFile;
    else if (DayRule->Target == CalendarTarget::List)
        file = DayRule->ListPath;
    Tell(AsRunEventKind::List, file, DayRule ? DayRule->Label : QString(), std::nullopt,
         QString());
}

}  // namespace tessora
