// The main window's channel panels, one a channel, placed in the scrolled player area, and the
// commands of a panel's open menu.
#include "shell/MainForm.h"

#include "shell/ChannelPanel.h"
#include "shell/ChannelPanelBinder.h"
#include "shell/ClockText.h"

#include <QPointer>

namespace tessora {

namespace {

// Room left of and below the last panel inside the scrolled player area.
constexpr int kAreaMargin = 20;

const QString kAudioFilter = QStringLiteral("音频文件 (*.mp3 *.wav *.midi *.mid *.asf *.wma)");
const QString kDayListFilter = QStringLiteral("日列表 (*.Lst *.lst)");
const QString kPeriodicListFilter = QStringLiteral("周期列表 (*.lsm)");

}  // namespace

TChannelPanel* TfrmMain::PanelOf(int index) const {
    return index >= 0 && index < static_cast<int>(panels_.size()) ? panels_[index] : nullptr;
}

ChannelPanelView* TfrmMain::BuildChannelPanel(int index) {
    const TListPlayer* channel = station_.Player(index);
    auto* panel = new TChannelPanel(index, channel->Title, channel->Volume, channelsArea_);
    panel->move(PanelPosition(index));
    panel->tMenuBtn->OpenMenu = OpenMenu;
    new TChannelPanelBinder(station_, panel);
    connect(panel, &TChannelPanel::entered, this, &TfrmMain::ShowDayList);
    connect(panel->tMenuBtn, &TMenuButton::menuShown, this, [this, index] { CurrentChannel = index; });
    connect(panel->tMenuBtn, &TMenuButton::openClicked, this, [this, index] { OpenClick(index); });
    if (index >= static_cast<int>(panels_.size())) panels_.resize(index + 1, nullptr);
    panels_[index] = panel;
    // Until a panel is clicked the playing list shows the first channel's day, not nothing.
    if (listChannel_ < 0) ShowDayList(index);
    FitChannelsArea();
    panel->show();
    return panel;
}

void TfrmMain::FitChannelsArea() {
    QRect reach;
    for (const TChannelPanel* panel : panels_)
        if (panel) reach |= panel->geometry();
    channelsArea_->resize(reach.isEmpty() ? QSize(0, 0) : QSize(reach.right() + 1 + kAreaMargin, reach.bottom() + 1 + kAreaMargin));
}

void TfrmMain::RemovePanels() {
    for (TChannelPanel* panel : panels_) delete panel;
    panels_.clear();
    FitChannelsArea();
    listChannel_ = -1;
    RefreshPlayingList();
}

void TfrmMain::ChooseSingleFile(int index) {
    if (!station_.Player(index)) return;
    const QString path = services_.chooseFile(this, station_.Settings().MusicDirectory, kAudioFilter);
    if (path.isEmpty()) return;
    station_.PlayFile(index, path);
    ShowDayList(index);
}

void TfrmMain::ChooseListFile(int index, bool periodic) {
    if (!station_.Player(index)) return;
    const QString path = services_.chooseFile(this, station_.Settings().ListDirectory,
                                              periodic ? kPeriodicListFilter : kDayListFilter);
    if (path.isEmpty()) return;
    UseListFile(index, path, true);
}

void TfrmMain::OpenClick(int index) {
    if (!station_.Player(index)) return;
    const QString path = services_.chooseFile(this, QString(), kDayListFilter + ";;" + kPeriodicListFilter);
    if (!path.isEmpty()) UseListFile(index, path, false);
}

void TfrmMain::UseListFile(int index, const QString& path, bool backToList) {
    // The list is read off the GUI thread: what it holds is shown, or why it could not be read
    // said, once the read answers.
    const QPointer<TfrmMain> window(this);
    station_.UseListFile(index, path, backToList, [window, index, backToList](const QString& problem) {
        if (!window) return;
        if (!problem.isEmpty()) window->services_.showMessageWithoutWaiting(window, problem);
        if (backToList) window->ShowDayList(index);  // chosen from the menu, which shows it
    });
}

}  // namespace tessora
