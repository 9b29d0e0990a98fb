// The mixer's properties, device choice and opening, its error texts, and the position map.
#include "MixerTestSupport.h"
#include "audio/PositionTimes.h"
#include "audio/SoundMixerChannel.h"

#include <gtest/gtest.h>

namespace tessora {
namespace {

// Counts every call the mixer makes to DeviceChanged.
class CountingMixer : public TSoundMixer {
public:
    void DeviceChanged() override { ++changes; }
    int changes = 0;
};

TEST(SoundMixer, DefaultsAskForStereo16BitAt44100AtPriority) {
    TSoundMixer mixer;
    EXPECT_EQ(mixer.BitsPerSample(), bs16Bit);
    EXPECT_TRUE(mixer.Stereo());
    EXPECT_EQ(mixer.Frequency(), 44100);
    EXPECT_EQ(mixer.Level(), lPriority);
    EXPECT_EQ(mixer.SpeakerConfig(), 4u);
    EXPECT_EQ(mixer.DeviceIndex(), 0);
    EXPECT_FALSE(mixer.IsOpen());
}

TEST(SoundMixer, FrequencyIsClampedTo100Through100000) {
    const struct {
        int32_t set, expected;
    } cases[] = {{50, 100}, {-5, 100}, {100, 100}, {22050, 22050}, {100000, 100000}, {200000, 100000}};
    for (const auto& c : cases) {
        TSoundMixer mixer;
        mixer.SetFrequency(c.set);
        EXPECT_EQ(mixer.Frequency(), c.expected) << c.set;
    }
}

// The four virtual outputs are listed through static calls, without opening the mixer.
TEST(SoundMixer, ListsTheVirtualOutputsWithoutOpeningAnything) {
    TSoundMixer mixer;
    ASSERT_EQ(TSoundMixer::DeviceCount(), 4);
    EXPECT_EQ(TSoundMixer::DeviceName(0), "Virtual output 1");
    EXPECT_EQ(TSoundMixer::DeviceName(3), "Virtual output 4");
    EXPECT_EQ(TSoundMixer::DeviceGuids().size(), 4);
    EXPECT_FALSE(mixer.IsOpen());
}

TEST(SoundMixer, DeviceIndexOutOfRangeKeepsThePreviousOne) {
    const struct {
        int first, second, expected;
    } cases[] = {{-1, -1, 0}, {4, 4, 0}, {2, -1, 2}, {2, 4, 2}, {1, 3, 3}};
    for (const auto& c : cases) {
        TSoundMixer mixer;
        mixer.SetDeviceIndex(c.first);
        mixer.SetDeviceIndex(c.second);
        EXPECT_EQ(mixer.DeviceIndex(), c.expected) << c.first << " then " << c.second;
    }
}

// DeviceChanged fires only when the open state really changes: closing a mixer that was never
// opened, or opening one that is already open, does not count.
TEST(SoundMixer, DeviceChangedFollowsOpenAndCloseOnly) {
    CountingMixer mixer;
    mixer.CloseDevice();  // never opened: nothing to do
    EXPECT_EQ(mixer.changes, 0);
    mixer.OpenDevice();
    EXPECT_TRUE(mixer.IsOpen());
    EXPECT_EQ(mixer.changes, 1);
    mixer.OpenDevice();  // already open
    EXPECT_EQ(mixer.changes, 1);
    mixer.CloseDevice();
    EXPECT_FALSE(mixer.IsOpen());
    EXPECT_EQ(mixer.changes, 2);
}

TEST(SoundMixer, ReadsBackTheFormatTheDeviceKept) {
    const struct {
        TMixerLevel level;
        int32_t frequency;
        bool stereo;
        TMixerBitsPerSample bits;
        int32_t expectedFrequency;
    } cases[] = {
        {lPriority, 4000, true, bs16Bit, 8000},   // below what a virtual output can do
        {lPriority, 22050, false, bs8Bit, 22050},
        {lExclusive, 48000, true, bs16Bit, 48000},
        {lNormal, 4000, false, bs8Bit, 4000},  // the primary format is left alone
    };
    for (const auto& c : cases) {
        TSoundMixer mixer;
        mixer.SetLevel(c.level);
        mixer.SetFrequency(c.frequency);
        mixer.SetStereo(c.stereo);
        mixer.SetBitsPerSample(c.bits);
        mixer.OpenDevice();
        // The mixer reports what the device kept: a request for 4000 Hz at priority reads back
        // 8000.
        EXPECT_EQ(mixer.Frequency(), c.expectedFrequency) << c.frequency;
        EXPECT_EQ(mixer.Stereo(), c.stereo);
        EXPECT_EQ(mixer.BitsPerSample(), c.bits);
        const PcmFormat kept = mixer.GetDevice()->Format();
        // At normal level the device's format is not checked against the request.
        if (c.level != lNormal) {
            EXPECT_EQ(kept.sampleRate, uint32_t(c.expectedFrequency));
            EXPECT_EQ(kept.channels, c.stereo ? 2 : 1);
        }
    }
}

TEST(SoundMixer, AnExclusiveOpenMakesTheOutputBusyForOthers) {
    TSoundMixer owner;
    owner.SetDeviceIndex(2);
    owner.SetLevel(lExclusive);
    owner.OpenDevice();
    TSoundMixer other;
    other.SetDeviceIndex(2);
    try {
        other.OpenDevice();
        FAIL() << "opened a device held exclusively";
    } catch (const EDirectXError& e) {
        // An exclusive hold refuses other opens of the same output with this code and text.
        EXPECT_EQ(e.ErrorCode, 0x8878000A);
        EXPECT_STREQ(e.what(),
                     "The request failed because resources, such as a priority level, were already in use by another "
                     "caller.");
    }
    EXPECT_FALSE(other.IsOpen());
    TSoundMixer elsewhere;  // other outputs are free
    elsewhere.SetDeviceIndex(1);
    EXPECT_NO_THROW(elsewhere.OpenDevice());
    owner.CloseDevice();
    // Once the exclusive owner closes, shared opens work. The shared open then keeps the owner's
    // exclusive reopen out.
    EXPECT_NO_THROW(other.OpenDevice());
    // Shared opens of one output are fine, and keep an exclusive one out.
    TSoundMixer second;
    second.SetDeviceIndex(2);
    EXPECT_NO_THROW(second.OpenDevice());
    EXPECT_THROW(owner.OpenDevice(), EDirectXError);
}

TEST(SoundMixer, SpeakerConfigReachesAnOpenDevice) {
    TSoundMixer mixer;
    mixer.SetSpeakerConfig(5);
    mixer.OpenDevice();
    // A speaker configuration changed while the device is open reads back as the new value.
    mixer.SetSpeakerConfig(4);
    EXPECT_EQ(mixer.SpeakerConfig(), 4u);
}

TEST(SoundMixer, ChannelsDetachOnDestructionAndTheMixerFreesTheRest) {
    auto* mixer = new TSoundMixer;
    auto* first = new TSoundMixerChannel(mixer);
    auto* second = new TSoundMixerChannel(mixer);
    // Channels are listed in the order they were created. Deleting one takes it off the list.
    ASSERT_EQ(mixer->ChannelList().size(), 2u);
    EXPECT_EQ(mixer->ChannelList()[0], first);
    delete first;
    ASSERT_EQ(mixer->ChannelList().size(), 1u);
    EXPECT_EQ(mixer->ChannelList()[0], second);
    delete mixer;  // frees `second`
}

TEST(SoundMixer, OwnerFreesTheMixer) {
    auto* owner = new QObject;
    auto* mixer = new TSoundMixer(owner);
    new TSoundMixerChannel(mixer);
    bool destroyed = false;
    QObject::connect(mixer, &QObject::destroyed, [&] { destroyed = true; });
    // A mixer given a QObject owner is destroyed with that owner, along with its channel.
    delete owner;
    EXPECT_TRUE(destroyed);
}

TEST(DirectXError, TextsByResultCode) {
    const struct {
        AudioResult code;
        const char* text;
    } cases[] = {
        {0x88780078, "No sound driver is available for use."},
        {0x88780064, "The specified wave format is not supported."},
        {0x88780096, "The buffer memory has been lost and must be restored."},
        {0x80070057, "An invalid parameter was passed to the returning function."},
        {0x80004005, "An undetermined error occurred inside the DirectSound subsystem."},
        {0x12345678, "Unrecognized Error"},
    };
    for (const auto& c : cases) {
        // Each code maps to its own text, and any code not in the table gives "Unrecognized
        // Error".
        EXPECT_EQ(DirectXErrorText(c.code).toStdString(), c.text);
        try {
            // CheckAudioResult throws EDirectXError carrying both the code and the same text, and
            // a result of 0 does not throw.
            CheckAudioResult(c.code);
            ADD_FAILURE() << "no exception for " << c.code;
        } catch (const EDirectXError& e) {
            EXPECT_EQ(e.ErrorCode, int64_t(c.code));
            EXPECT_STREQ(e.what(), c.text);
        }
    }
    EXPECT_NO_THROW(CheckAudioResult(0));
}

TEST(PositionTimes, InterpolatesInsideTheNewestCoveringRange) {
    TPositionTimes map;
    map.Clear();
    // Record maps a position range to a time range, here 10000 time units to the millisecond:
    // position 500 gives 50000 units, which is 5 ms.
    map.Record(0, 1000, 0, 100000);       // 0..10 ms
    map.Record(1000, 2000, 100000, 200000);
    EXPECT_EQ(map.GetPosTime(0), 0);
    EXPECT_EQ(map.GetPosTime(500), 5);
    EXPECT_EQ(map.GetPosTime(1999), 19);
    // The newest covering record is used: 500 now maps to 5050000 units, which is 505 ms.
    map.Record(0, 1000, 5000000, 5100000);  // rewritten after a seek: the newest wins
    EXPECT_EQ(map.GetPosTime(500), 505);
    // Position 2000 lies at the exclusive end of the last range and is covered by no record, so
    // the lookup fails.
    EXPECT_THROW(map.GetPosTime(2000), EAssertionFailed);
}

TEST(PositionTimes, RefusesInvertedRanges) {
    TPositionTimes map;
    map.Clear();
    // A time range that runs backwards, or an empty position range, is refused with
    // EAssertionFailed.
    EXPECT_THROW(map.Record(0, 10, 20, 10), EAssertionFailed);
    EXPECT_THROW(map.Record(10, 10, 0, 0), EAssertionFailed);
    // Equal times are allowed. Position 15 then maps to 7 units, which is under a millisecond and
    // reads as 0.
    EXPECT_NO_THROW(map.Record(10, 20, 7, 7));  // silence: no time passes
    EXPECT_EQ(map.GetPosTime(15), 0);
}

TEST(PositionTimes, TheOldestRecordIsForgottenAfterFortyNineNewerOnes) {
    TPositionTimes map;
    map.Clear();
    // The record maps 0 to 10 onto 10000 units, so position 5 reads 1 ms while the record is still
    // searched.
    map.Record(0, 10, 10000, 10000);
    for (int i = 1; i < 49; ++i) map.Record(100 * i, 100 * i + 10, 0, 0);
    EXPECT_EQ(map.GetPosTime(5), 1);  // still among the 49 looked at
    map.Record(5000, 5010, 0, 0);     // the 50th: the first record's slot is written next
    try {
        map.GetPosTime(5);
        FAIL() << "found a record in the slot written next";
    } catch (const EAssertionFailed& e) {
        EXPECT_NE(std::string(e.what()).find("Internal Error: unable to GetPosTime"), std::string::npos);
    }
}

}  // namespace
}  // namespace tessora
