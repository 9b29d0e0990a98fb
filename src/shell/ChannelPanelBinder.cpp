/*
 * Ties one panel's play, stop, volume and seek controls to the station's commands for that panel's
 * channel index. Whenever the station reports that channel changed, it redraws the play button and
 * the volume bar. Its parent is the panel, so it is destroyed with it.
 */
#include "shell/ChannelPanelBinder.h"

#include "shell/ChannelPanel.h"
#include "player/Station.h"

#include <QSignalBlocker>
#include <QSlider>

namespace tessora {

TChannelPanelBinder::TChannelPanelBinder(TStation& station, TChannelPanel* panel)
    : QObject(panel), station_(station), panel_(panel) {
    const int index = panel->Index();
    connect(panel->tPlay, &QPushButton::clicked, this, [this, index] { station_.PlayOrPause(index); });
    connect(panel->tStop, &QPushButton::clicked, this, [this, index] { station_.Stop(index); });
    // Maps the bar's 0..10000 back to the volume -10000..0.
    connect(panel->tVolume, &QSlider::valueChanged, this, [this, index](int value) { station_.SetVolume(index, value - 10000); });
    // A negative position is clamped to 0 before the unsigned cast.
    connect(panel, &TChannelPanel::seekRequested, this, [this, index](int ms) { station_.Seek(index, uint32_t(std::max(0, ms))); });
    connect(&station, &TStation::ChannelChanged, this, [this, index](int changed) {
        if (changed == index) Redraw();
    });
    Redraw();
}

void TChannelPanelBinder::Redraw() {
    const TListPlayer* channel = station_.Player(panel_->Index());
    // With no player at this index, the panel is left as it is.
    if (!channel) return;
    const bool playing = channel->PlayState == PlayOn;
    panel_->tPlay->setText(playing ? QStringLiteral("||") : QStringLiteral(">"));
    panel_->tPlay->setToolTip(playing ? QStringLiteral("暂停播放") : QStringLiteral("恢复播放"));
    // Blocking the bar keeps the station's own volume from echoing back as a `SetVolume` call.
    const QSignalBlocker quiet(panel_->tVolume);
    panel_->tVolume->setValue(channel->Volume + 10000);
}

}  // namespace tessora
