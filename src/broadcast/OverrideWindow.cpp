/*
 * Builds the dialog frame shared by the override windows around one TOverrideSession: the channel
 * panel at the top, the play button at the left of the button row and 退出 at its right, plus a
 * timer that refreshes the play button. Subclasses make their boxes in FormShow, on the first
 * show. done runs FormClose and then gives every channel back.
 */
#include "broadcast/OverrideWindow.h"

#include <QCheckBox>
#include <QPushButton>
#include <QTimer>

namespace tessora {

namespace {

constexpr int kMargin = 10;
constexpr int kButtonHeight = 25;
// How soon the play button follows a channel paused or played from elsewhere.
constexpr int kButtonRefreshMs = 250;

}  // namespace

TOverrideWindow::TOverrideWindow(TBroadcastChannels& channels, const QString& file, TOverrideKind kind,
                                 const QString& title, int bottom, QWidget* parent)
    : QDialog(parent), session_(channels, file, kind) {
    setWindowTitle(title);
    // The width is the panel plus both margins, 465 + 20 = 485. The height is bottom + 25 + 10:
    // 165 for the alarm (bottom 130) and 190 for the all-call (bottom 155).
    setFixedSize(TChannelChecks::kWidth + 2 * kMargin, bottom + kButtonHeight + kMargin);
    checks_ = new TChannelChecks(session_, channels, this);
    checks_->move(kMargin, kMargin);
    tPlay = new QPushButton(this);
    tPlay->setGeometry(kMargin, bottom, 40, kButtonHeight);
    btnExit = new QPushButton(QStringLiteral("退出"), this);
    btnExit->setGeometry(width() - kMargin - 80, bottom, 80, kButtonHeight);
    for (QPushButton* button : {tPlay, btnExit}) button->setAutoDefault(false);
    connect(tPlay, &QPushButton::clicked, this, &TOverrideWindow::tPlayClick);
    connect(btnExit, &QPushButton::clicked, this, &QDialog::reject);
    ShowButtons();
    auto* refresh = new QTimer(this);
    connect(refresh, &QTimer::timeout, this, &TOverrideWindow::ShowButtons);
    refresh->start(kButtonRefreshMs);
}

void TOverrideWindow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // showEvent runs on every show; shown_ keeps the boxes from being created twice.
    if (shown_) return;
    shown_ = true;
    FormShow();
    // The boxes exist only after FormShow, so the button refresh is connected to them here.
    for (int i = 0; i < checks_->BoxCount(); ++i)
        connect(checks_->Box(i), &QCheckBox::toggled, this, &TOverrideWindow::ShowButtons);
    ShowButtons();
}

void TOverrideWindow::done(int result) {
    // FormClose comes first, so the alarm's loop timer is stopped before the channels it keeps
    // looping are given back.
    FormClose();
    session_.GiveBackAll();
    QDialog::done(result);
}

void TOverrideWindow::tPlayClick() {
    session_.TogglePlay();
    ShowButtons();
}

void TOverrideWindow::ShowButtons() { ShowPlayState(*tPlay, session_.AnyPlaying()); }

}  // namespace tessora
