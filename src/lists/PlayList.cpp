/*
 * Converts day-list items to and from fixed-size records and builds the editor's table rows. A
 * TPlayList loads by decoding every whole record of the file's bytes and renumbering the items by
 * position. It keeps a damage message when bytes are left over. Saving encodes the items back in
 * order.
 */
#include "lists/PlayList.h"

#include "lists/DateTimeValue.h"
#include "lists/FileError.h"
#include "lists/GbkText.h"
#include "lists/RecordFields.h"

#include <QByteArray>


namespace tessora {

namespace L = PlayItemLayout;

namespace {

QString PlayModeText(const PlayItem& item) {
    QString text;
    // Only folder items show an order, 0 meaning sequential; a looping item that is not a folder
    // gets text that starts with a space.
    if (item.Kind == KindFolder) text = item.PlayOrder == 0 ? "顺序" : "随机";
    if (item.Loop) text += " 循环播放";
    return text;
}

}  // namespace

PlayItemRecord EncodePlayItem(const PlayItem& item) {
    // Value-initialised, so every byte not written below, padding between fields included, is
    // zero.
    PlayItemRecord record{};
    // The text is cut to the smaller of the field size and the byte limit, on a GBK character
    // boundary.
    WriteGbkField(std::span(record).subspan(L::Title, L::TitleSize), item.Title, kMaxTitleBytes);
    PutField(std::span<char>(record), L::Index, item.Index);
    PutField(std::span<char>(record), L::StartTime, item.StartTime);
    PutField(std::span<char>(record), L::EndTime, item.EndTime);
    PutField(std::span<char>(record), L::Kind, item.Kind);
    WriteGbkField(std::span(record).subspan(L::Source, L::SourceSize), item.Source, kMaxSourceBytes);
    WriteGbkField(std::span(record).subspan(L::Memo, L::MemoSize), item.Memo, kMaxMemoBytes);
    PutField(std::span<char>(record), L::Loop, item.Loop);
    PutField(std::span<char>(record), L::DeviceIndex, item.DeviceIndex);
    PutField(std::span<char>(record), L::PlayOrder, item.PlayOrder);
    return record;
}

PlayItem DecodePlayItem(std::span<const char, L::Size> record) {
    PlayItem item;
    item.Title = ReadGbkField(record.subspan(L::Title, L::TitleSize));
    item.Index = GetField<int32_t>(record, L::Index);
    item.StartTime = GetField<double>(record, L::StartTime);
    item.EndTime = GetField<double>(record, L::EndTime);
    item.Kind = GetField<uint8_t>(record, L::Kind);
    item.Source = ReadGbkField(record.subspan(L::Source, L::SourceSize));
    item.Memo = ReadGbkField(record.subspan(L::Memo, L::MemoSize));
    item.Loop = GetField<uint8_t>(record, L::Loop);
    item.DeviceIndex = GetField<int32_t>(record, L::DeviceIndex);
    item.PlayOrder = GetField<int32_t>(record, L::PlayOrder);
    return item;
}

PlayItemRow RowOf(const PlayItem& item) {
    return {item.Title, FormatTimeOfDay(item.StartTime), FormatTimeOfDay(item.EndTime), item.Source,
            PlayModeText(item), item.Memo};
}

void TPlayList::LoadFromFile(const QString& path) {
    // Clearing first leaves the list empty when the read raises.
    Clear();
    LoadFromBytes(ReadWholeFile(path));
}

void TPlayList::LoadFromBytes(const QByteArray& contents) {
    Clear();
    qsizetype rest = 0;
    Items = DecodeRecords<L::Size>(contents, DecodePlayItem, rest);
    // Stored indexes are overwritten with positions 1..n, so after a load they match list order.
    for (size_t i = 0; i < Items.size(); ++i) Items[i].Index = static_cast<int32_t>(i + 1);
    // The whole records before the remainder stay loaded; only the message marks the damage.
    if (rest != 0) Damage = DamagedListMessage(contents.size(), rest);
}

QString DamagedListMessage(qsizetype fileSize, qsizetype restBytes) {
    return QStringLiteral("List is damaged: %1 bytes is not a whole number of %2-byte records (%3 bytes left over)")
        .arg(fileSize)
        .arg(L::Size)
        .arg(restBytes);
}

QString TPlayList::SaveToFile(const QString& path) const {
    // The written path may differ from the one passed: ".lst" is appended unless the name already
    // ends with it in any case.
    const QString target = WithExtension(path, ".lst");
    WriteFileAtomically(target, ToBytes());
    return target;
}

QByteArray TPlayList::ToBytes() const {
    return EncodeRecords(Items, EncodePlayItem);
}

std::vector<PlayItemRow> TPlayList::FillListView() const {
    std::vector<PlayItemRow> rows;
    rows.reserve(Items.size());
    for (const PlayItem& item : Items) rows.push_back(RowOf(item));
    return rows;
}

}  // namespace tessora
