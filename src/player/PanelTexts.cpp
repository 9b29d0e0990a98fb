/*
 * Derives a channel panel's caption, list label and file label from one PanelState, leaving the
 * gauges at zero. A missing sound channel returns at once with only the caption set. Otherwise the
 * play state (paused, stopped or playing) picks the texts, marks for a damaged list or calendar
 * trouble are appended, one output mark is inserted, and a shown failure replaces the caption and
 * file label last.
 */
#include "player/PanelTexts.h"

#include "settings/ChannelFile.h"
#include "lists/FileNames.h"

namespace tessora {

namespace {

const QString kFailedMark = QStringLiteral("(错误)");
const QString kDamagedListMark = QStringLiteral("(列表损坏)");
const QString kDefaultOutputMark = QStringLiteral("(默认输出)");
const QString kWaitingForOutputsMark = QStringLiteral("(等待声音服务)");
const QString kCalendarTroubleMark = QStringLiteral("(校历错误)");

QString ListLabel(const PanelState& state, const QString& listName) {
    return state.DayRule ? RuleListLabel(listName, *state.DayRule) : listName;
}

}  // namespace

PanelTexts PanelTextsOf(const PanelState& state) {
    PanelTexts texts;
    const QString& title = state.Title;
    // With no sound channel the list and file labels stay empty and no later mark applies.
    if (state.ChannelError) {
        texts.Caption = title + kFailedMark + *state.ChannelError;
        return texts;
    }
    const bool manual = state.PlayMode == ManualMode;
    // A channel held by an override says so, rather than looking played by hand.
    const QString by = manual && !state.TakenBy.isEmpty() ? state.TakenBy : QStringLiteral("手动");
    const QString playing = FileNameOf(state.OpenFile);
    QString& file = texts.FileLabel;
    QString& list = texts.ListLabel;
    QString& caption = texts.Caption;
    // While paused, the file label names the file the mode is meant to play (the manual file or
    // the item's source), not whatever is open on the channel.
    if (state.PlayState == PlayPaused) {
        file = FileNameOf(manual ? state.ManualFile : state.ItemSource);
        list = manual ? QString() : ListLabel(state, state.DayListFile);
        caption = title + (manual ? '(' + by + QStringLiteral("暂停)") : QStringLiteral("(暂停)"));
    } else if (state.PlayState == PlayStopped) {
        file = manual ? FileNameOf(state.ManualFile) : playing;
        list = manual ? QString() : ListLabel(state, FileNameOf(state.DayListFile));
        caption = title + (manual ? by + QStringLiteral("停止") : QStringLiteral("(停止)"));
    } else {
        file = playing;
        list = manual ? QString() : ListLabel(state, FileNameOf(state.DayListFile));
        caption = !manual ? title + '-' + state.ItemTitle
                          : title + (state.TakenBy.isEmpty() ? QStringLiteral("手动播放") : state.TakenBy);
    }
    // The damaged mark needs a list label, so a manual channel, whose list label is empty, never
    // gets it.
    if (!list.isEmpty() && state.ListDamaged) list += kDamagedListMark;
    if (!manual && !state.CalendarTrouble.isEmpty()) list += kCalendarTroubleMark;
    // While the outputs are not up, which one the channel is on does not matter yet.
    if (state.WaitingForOutputs)
        caption.insert(title.size(), kWaitingForOutputsMark);
    else if (state.OnDefaultOutputInstead)
        caption.insert(title.size(), kDefaultOutputMark);
    // A failure replaces the caption wholesale, which also drops any output mark inserted just
    // above.
    if (state.ShownFailure) {
        caption = title + kFailedMark + state.ShownFailure->message;
        file = FileNameOf(state.ShownFailure->path);
    }
    return texts;
}

}  // namespace tessora
