// The main window's menu handlers: 节目编排 (the list editor), the 播放 menu's all-call and alarm,
// the 视图 menu's areas and skins, and 关于.
#include "shell/MainForm.h"

#include "broadcast/Alarm.h"
#include "editors/ListEditor.h"
#include "broadcast/MultiAreaPlay.h"

#include <QActionGroup>
#include <QApplication>
#include <QMenu>
#include <QWidget>

namespace tessora {

void TfrmMain::BuildListEditor() {
    ListEditorServices editor;
    editor.dialogs = services_.editorDialogs;
    editor.keepPreviewVolume = [this](int32_t volume) { station_.SetPreviewVolume(volume); };
    editor.channelUses = [this] {
        std::vector<ChannelListUse> uses;
        for (int index = 0; index < station_.ChannelCount(); ++index) {
            const TListPlayer* channel = station_.Player(index);
            uses.push_back({channel->Title, channel->DayListFile, channel->PeriodicListFile, channel->PeriodicList});
        }
        return uses;
    };
    editor.calendar.stationFolder = station_.ProgramFolder();
    editor.calendar.channelTitles = [this] {
        QStringList titles;
        for (int index = 0; index < station_.ChannelCount(); ++index) titles << station_.Player(index)->Title;
        return titles;
    };
    FormList_ = new TFormList(station_.Settings(), std::move(editor), this);
    skins_->Follow(FormList_, TSkinSet::Follows::Current);
}

void TfrmMain::OpenListEditor() { FormList_->exec(); }

void TfrmMain::AddSkinEntries(const QStringList& names) {
    for (const QString& name : names) {
        QAction* entry = MenuSkins->addAction(name);
        entry->setCheckable(true);
        skinEntries_->addAction(entry);
        connect(entry, &QAction::triggered, this, [this, name] { yClick(name); });
    }
    MarkCurrentSkin();
}

void TfrmMain::MarkCurrentSkin() {
    for (QAction* entry : skinEntries_->actions()) entry->setChecked(entry->text() == skins_->Name());
}

void TfrmMain::yClick(const QString& skinName) {
    station_.WindowSettings().SkinName = skinName;
    skins_->Select(skinName);
    MarkCurrentSkin();
}

void TfrmMain::N10Click() { SetViewOptions(!station_.Settings().ShowPlayer, station_.Settings().ShowListDetail); }

void TfrmMain::N18Click() { SetViewOptions(station_.Settings().ShowPlayer, !station_.Settings().ShowListDetail); }

void TfrmMain::SetViewOptions(bool showPlayer, bool showList) {
    // Settings are applied whole, the player area's height with them: keep the one dragged to.
    KeepPlayerAreaHeight();
    SystemSettings settings = station_.Settings();
    settings.ShowPlayer = showPlayer;
    settings.ShowListDetail = showList;
    station_.ApplySettings(settings);
}

void TfrmMain::ShowAllCall() {
    // Without a parent: the all-call window keeps the skin of the start, and a parent's style
    // sheet would reach into it.
    auto* window = new TFormMultiArea(broadcastChannels_, station_.Settings().MusicDirectory, services_.chooseFile);
    skins_->Follow(window, TSkinSet::Follows::Start);
    OpenOverrideWindow(window);
}

void TfrmMain::ShowAlarm() {
    auto* window = new TFormAlarm(broadcastChannels_, station_.ProgramFolder(), this);
    skins_->Follow(window, TSkinSet::Follows::Current);
    OpenOverrideWindow(window);
}

void TfrmMain::OpenOverrideWindow(QDialog* window) {
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowModality(Qt::ApplicationModal);
    window->move(geometry().center() - window->rect().center());
    overrideWindow_ = window;
    // Shown without a nested event loop: the players' ticks and the clock go on as before.
    window->show();
}

void TfrmMain::ShowAbout() {
    services_.showMessageWithoutWaiting(this, QStringLiteral("%1 %2\n%3\n\n%4")
                                    .arg(kDefaultSystemName, QCoreApplication::applicationVersion(),
                                         QStringLiteral("多通道定时广播：打铃、音乐与通知"),
                                         QStringLiteral("Licence: GNU General Public License, version 3 or later")));
}

}  // namespace tessora
