// The player's panel: its texts from PanelTextsOf, its level gauges and its progress bar.
#include "player/ListPlayer.h"

#include "player/Analysis.h"

namespace tessora {

PanelState TListPlayer::PanelStateNow(bool showFailure) const {
    PanelState state;
    state.Title = Title;
    if (!channel_) {
        state.ChannelError = channelError_;
        return state;
    }
    state.PlayMode = PlayMode;
    state.PlayState = PlayState;
    state.TakenBy = TakenBy;
    state.ManualFile = ManualFile;
    state.ItemTitle = CurrentItem.Title;
    state.ItemSource = CurrentItem.Source;
    state.OpenFile = channel_->FileName();
    state.DayListFile = DayListFile;
    state.DayRule = DayRule;
    state.ListDamaged = !DayList.Damage.isEmpty();
    state.CalendarTrouble = CalendarTrouble;
    state.WaitingForOutputs = channel_->WaitingForOutputs();
    state.OnDefaultOutputInstead = channel_->OnDefaultOutputInstead();
    if (showFailure && failure_) state.ShownFailure = PanelState::Failure{failure_->path, failure_->message};
    return state;
}

void TListPlayer::UpdatePanel() {
    const bool playing = channel_ && channel_->GetState() == PlayerChannel::Playing;
    // The as-run log's peak is measured where the samples go out: the gauges are for a panel.
    if (!panel_) return;
    if (!channel_) {
        panel_->SetCaption(PanelTextsOf(PanelStateNow(false)).Caption);
        panel_->SetGauges(0, 0);
        return;
    }
    // A channel that is not sounding shows no level: the last one would look like sound.
    if (playing) {
        MeasureLevels();
        ShowLevels();
    } else
        panel_->SetGauges(0, 0);
    const bool failing = failure_ && PlayState == PlayOn && failure_->mode == PlayMode;
    const PanelTexts texts = PanelTextsOf(PanelStateNow(failing));
    panel_->SetFileLabel(texts.FileLabel);
    panel_->SetListLabel(texts.ListLabel);
    panel_->SetCaption(texts.Caption);
    if (failing) panel_->SetGauges(0, 0);  // the channel is silent: the last levels would mislead
}

void TListPlayer::ShowFailure() {
    if (!panel_ || !failure_) return;
    const PanelTexts texts = PanelTextsOf(PanelStateNow(true));
    panel_->SetCaption(texts.Caption);
    panel_->SetFileLabel(texts.FileLabel);
    panel_->SetGauges(0, 0);  // the channel is silent: the last levels would mislead
}

void TListPlayer::MeasureLevels() {
    // A file opened behind the player's back (an override) gets its own analyser here.
    if (!analysis_ || analysedFile_ != channel_->FileName()) ReplaceAnalysis();
    analysis_->Analyse();
}

void TListPlayer::ShowLevels() {
    panel_->SetGauges(int(analysis_->Levels[1] * 100), int(analysis_->Levels[0] * 100));
    if (!panel_->ProgressDragging()) panel_->SetProgressValue(int(channel_->Position()));
}

void TListPlayer::ReplaceAnalysis() {
    analysis_.reset();
    analysis_ = std::make_unique<TAnalysis>(*channel_, TAnalysis::kPoints, int32_t(channel_->SampleRate()));
    analysedFile_ = channel_->FileName();
}

}  // namespace tessora
