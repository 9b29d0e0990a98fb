#pragma once
// The station's binary files: a run of fixed-size records with little-endian numbers at fixed
// offsets.

#include <QByteArray>

#include <bit>
#include <cstring>
#include <span>
#include <type_traits>
#include <vector>

namespace tessora {

static_assert(std::endian::native == std::endian::little, "records are stored little-endian");

template <typename T>
void PutField(std::span<char> record, size_t offset, T value) {
    std::memcpy(record.data() + offset, &value, sizeof value);
}

template <typename T>
T GetField(std::span<const char> record, size_t offset) {
    T value;
    std::memcpy(&value, record.data() + offset, sizeof value);
    return value;
}

// Each whole record of `contents`, decoded; `restBytes` gets the count of bytes left over after
// the last whole record (a file cut short).
template <size_t Size, typename Decode>
auto DecodeRecords(const QByteArray& contents, Decode decode, qsizetype& restBytes) {
    using Item = std::invoke_result_t<Decode, std::span<const char, Size>>;
    const qsizetype count = contents.size() / static_cast<qsizetype>(Size);
    std::vector<Item> items;
    items.reserve(static_cast<size_t>(count));
    for (qsizetype i = 0; i < count; ++i)
        items.push_back(decode(std::span<const char, Size>(contents.constData() + i * Size, Size)));
    restBytes = contents.size() % static_cast<qsizetype>(Size);
    return items;
}

// The records of `items`, each encoded to a std::array of its fixed size, one after another.
template <typename Items, typename Encode>
QByteArray EncodeRecords(const Items& items, Encode encode) {
    QByteArray contents;
    for (const auto& item : items) {
        const auto record = encode(item);
        contents.append(record.data(), static_cast<qsizetype>(record.size()));
    }
    return contents;
}

}  // namespace tessora
