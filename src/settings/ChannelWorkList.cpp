/*
 * Holds the channel list being edited in a dialog and validates the title and sound-card fields.
 * TChannelWorkList tracks one entry being edited. Select validates the shown fields and stores
 * them into that entry before moving to another, then calls OnStored when the entry has an Origin
 * of zero or more. Reset and Remove clear the edit index, so the next Select stores nothing.
 */
#include "settings/ChannelWorkList.h"

#include "lists/GbkText.h"
#include "lists/ItemCheck.h"

namespace tessora {

ChannelFieldProblem CheckChannelFields(const ChannelFields& fields) {
    // Checks run in order and the first problem is returned: a title of only spaces counts as
    // empty and is reported before a missing sound card.
    if (fields.Title.trimmed().isEmpty()) return ChannelFieldProblem::NoTitle;
    if (fields.SoundCard < 0) return ChannelFieldProblem::NoSoundCard;
    if (!FitsGbk(fields.Title)) return ChannelFieldProblem::NotGbk;
    // Length is measured in GBK bytes against the 51-byte field, and only after FitsGbk has shown
    // the title can be encoded.
    if (GbkLength(fields.Title) > static_cast<qsizetype>(ChannelLayout::TitleSize)) return ChannelFieldProblem::TitleTooLong;
    return ChannelFieldProblem::None;
}

QString ChannelFieldMessage(ChannelFieldProblem problem) {
    switch (problem) {
    case ChannelFieldProblem::None: return {};
    case ChannelFieldProblem::NoTitle: return QStringLiteral("请填写名称");
    case ChannelFieldProblem::NoSoundCard: return QStringLiteral("请选择声卡播放");
    case ChannelFieldProblem::TitleTooLong: return QStringLiteral("名称过长（最多51字节）");
    // A title that does not fit GBK gets the same Chinese text as an item with that problem.
    case ChannelFieldProblem::NotGbk: return ItemProblemText(ItemProblem::NotGbk).Chinese;
    }
    return {};
}

void TChannelWorkList::Reset(std::vector<ChannelEntry> channels) {
    entries_ = std::move(channels);
    editIndex_ = -1;
}

QStringList TChannelWorkList::Titles() const {
    QStringList titles;
    for (const ChannelEntry& entry : entries_) titles << entry.Channel.Config.Title;
    return titles;
}

ChannelFieldProblem TChannelWorkList::Select(int index, const ChannelFields& fields) {
    // An index out of range does nothing, not even storing the fields of the entry being edited.
    if (index < 0 || index >= static_cast<int>(entries_.size())) return ChannelFieldProblem::None;
    if (editIndex_ >= 0) {
        const ChannelFieldProblem problem = CheckChannelFields(fields);
        // On a problem the edit index is kept and nothing is stored, so the user stays on the
        // entry whose fields are invalid.
        if (problem != ChannelFieldProblem::None) return problem;
        ChannelEntry& edited = entries_[editIndex_];
        edited.Channel.Config.Title = fields.Title;  // as typed, blanks kept
        edited.Channel.Config.SoundCard = fields.SoundCard;
        edited.Memo = fields.Memo;
        // OnStored is called only for an entry with a non-negative Origin, and only when a
        // callback is set.
        if (edited.Origin >= 0 && OnStored) OnStored(edited);
    }
    editIndex_ = index;
    return ChannelFieldProblem::None;
}

ChannelFields TChannelWorkList::FieldsOf(int index) const {
    // at throws std::out_of_range for an index outside the list.
    const ChannelEntry& entry = entries_.at(index);
    return {entry.Channel.Config.Title, entry.Channel.Config.SoundCard, entry.Memo};
}

ChannelFieldProblem TChannelWorkList::Add(const ChannelFields& fields) {
    const ChannelFieldProblem problem = CheckChannelFields(fields);
    if (problem != ChannelFieldProblem::None) return problem;
    ChannelEntry entry;
    // Add leaves the edit index alone, so the new entry is appended without being selected.
    entry.Channel.Config.Title = fields.Title;
    entry.Channel.Config.SoundCard = fields.SoundCard;
    entry.Memo = fields.Memo;
    entries_.push_back(std::move(entry));
    return ChannelFieldProblem::None;
}

void TChannelWorkList::Remove(int index) {
    if (index < 0 || index >= static_cast<int>(entries_.size())) return;
    entries_.erase(entries_.begin() + index);
    // Clearing the edit index drops any unsaved fields of the entry being edited, whichever entry
    // was removed.
    editIndex_ = -1;
}

}  // namespace tessora
