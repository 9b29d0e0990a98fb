/*
 * Converts channel configurations to and from fixed 580-byte records, and loads or saves the whole
 * channel file. EncodeChannel and DecodeChannel put each field at its ChannelLayout offset.
 * LoadChannels decodes every whole record and reads each named periodic list through the injected
 * reader. When a load fails on a file that exists, its absolute path goes into failedFile_, and
 * SaveChannels then refuses to write over that file; the load must therefore come before the save
 * it guards.
 */
#include "settings/ChannelFile.h"

#include "lists/FileError.h"
#include "lists/GbkText.h"
#include "lists/RecordFields.h"

#include <QByteArray>
#include <QFileInfo>


namespace tessora {

namespace L = ChannelLayout;

namespace {

QString AbsolutePath(const QString& path) { return QFileInfo(path).absoluteFilePath(); }

}  // namespace

ChannelRecord EncodeChannel(const ChannelConfig& c) {
    // Value-initialising zero-fills the record, so the bytes after a text shorter than its field
    // stay zero.
    ChannelRecord record{};
    WriteGbkField(std::span(record).subspan(L::Title, L::TitleSize), c.Title, L::TitleSize);
    WriteGbkField(std::span(record).subspan(L::DayListFile, L::DayListFileSize), c.DayListFile, L::DayListFileSize);
    PutField(std::span<char>(record), L::SoundCard, c.SoundCard);
    PutField(std::span<char>(record), L::PlayState, c.PlayState);
    WriteGbkField(std::span(record).subspan(L::PeriodicListFile, L::PeriodicListFileSize), c.PeriodicListFile,
                  L::PeriodicListFileSize);
    PutField(std::span<char>(record), L::Volume, c.Volume);
    PutField(std::span<char>(record), L::PlayMode, c.PlayMode);
    return record;
}

ChannelConfig DecodeChannel(std::span<const char, L::Size> record) {
    ChannelConfig c;
    c.Title = ReadGbkField(record.subspan(L::Title, L::TitleSize));
    c.DayListFile = ReadGbkField(record.subspan(L::DayListFile, L::DayListFileSize));
    c.SoundCard = GetField<int32_t>(record, L::SoundCard);
    c.PlayState = GetField<uint8_t>(record, L::PlayState);
    c.PeriodicListFile = ReadGbkField(record.subspan(L::PeriodicListFile, L::PeriodicListFileSize));
    c.Volume = GetField<int32_t>(record, L::Volume);
    c.PlayMode = GetField<uint8_t>(record, L::PlayMode);
    return c;
}

TChannelFile::TChannelFile(PeriodicListReader readPeriodic) : readPeriodic_(std::move(readPeriodic)) {}

ChannelLoadResult TChannelFile::LoadChannels(const QString& path) {
    ChannelLoadResult result;
    // Each load forgets the previous failure, so the guard covers only the most recent load.
    failedFile_.clear();
    try {
        const QByteArray contents = ReadWholeFile(path);
        qsizetype rest = 0;
        // rest receives the bytes after the last whole record: a 1200-byte file gives two channels
        // and 40 bytes left over.
        for (ChannelConfig& config : DecodeRecords<L::Size>(contents, DecodeChannel, rest)) {
            LoadedChannel channel;
            channel.Config = std::move(config);
            if (!channel.Config.PeriodicListFile.isEmpty()) {
                // A throw from the reader ends the loop; the channels pushed before it stay in the
                // result, and Complete stays false.
                channel.PeriodicLines = readPeriodic_(channel.Config.PeriodicListFile);
                // A stored DayListFile is dropped when a periodic list is named, since the
                // periodic list then supplies the day's list.
                channel.Config.DayListFile.clear();
            }
            result.Channels.push_back(std::move(channel));
        }
        if (rest != 0)
            result.Damage = QString("%1 bytes is not a whole number of %2-byte channel records (%3 bytes left over)")
                                .arg(contents.size())
                                .arg(L::Size)
                                .arg(rest);
        // Set even when Damage is reported: a short tail is noted, not treated as a failure.
        result.Complete = true;
    } catch (const EFileError& e) {
        result.Error = e.Path + ": " + e.Message;
        // A path that does not exist is not recorded, so a later save may create the missing file.
        if (QFileInfo::exists(path)) failedFile_ = AbsolutePath(path);
    }
    return result;
}

QString TChannelFile::SaveChannels(const QString& path, const std::vector<ChannelConfig>& channels) const {
    // Compared as absolute paths, so a relative and an absolute spelling of the same file both
    // match the failed one.
    const QString target = WithExtension(path, ".cfg");
    if (!failedFile_.isEmpty() && AbsolutePath(target) == failedFile_)
        throw EFileError(target, "This channel file could not be read completely at start; it is left as it was "
                                 "so that no channel is lost");
    // The whole file is written at once, with records in the order of the channels.
    WriteFileAtomically(target, EncodeRecords(channels, EncodeChannel));
    return target;
}

}  // namespace tessora
