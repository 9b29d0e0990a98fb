// How the FFmpeg decoder lands on a frame: decoding forward and discarding, from a container
// seek when timestamps are exact, from byte-position checkpoints in a plain MP3, from
// checkpoints found again by time in WMA and Vorbis, or by opening the file again.
#include "audio/FfmpegDecoder.h"

#include <algorithm>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswresample/swresample.h>
}

namespace tessora {

// After a container seek in a file with exact timestamps, the first frame's time says where it is.
bool FfmpegDecoder::SyncFromTimestamp() {
    syncFromTimestamp_ = false;
    const int64_t pts = frame_->best_effort_timestamp;
    if (pts == AV_NOPTS_VALUE) {
        RewindAndSkipTo(discardUntilRaw_);
        return false;
    }
    rawAfterPending_ = av_rescale_q(pts - startPts_, demuxer_->streams[stream_]->time_base,
                                    AVRational{1, int(format_.nSamplesPerSec)});
    return true;
}

// After a seek to a checkpoint's byte position, the frame from that position is where the
// checkpoint says; the demuxer's timestamps after such a seek mean nothing.
bool FfmpegDecoder::SyncFromCheckpoint() {
    const int64_t pos = frame_->pkt_pos;
    // In other containers one packet position holds several frames: the time tells them apart.
    const bool byTime = timeCheckpoints_;
    const int64_t pts = frame_->pts;
    if (pos == sync_.pos && (!byTime || pts == sync_.pts)) {
        syncFromCheckpoint_ = false;
        rawAfterPending_ = sync_.raw;
        return true;
    }
    const bool before = pos >= 0 && (byTime ? pts != AV_NOPTS_VALUE && pts < sync_.pts : pos < sync_.pos);
    if (!before)
        RewindAndSkipTo(discardUntilRaw_);
    return false;
}

void FfmpegDecoder::RecordCheckpoint(int64_t raw) {
    const int64_t pos = frame_->pkt_pos;
    const int64_t pts = frame_->pts;
    if (!(ownTrimming_ || timeCheckpoints_) || pos < 0 || (timeCheckpoints_ && pts == AV_NOPTS_VALUE))
        return;
    if (!checkpoints_.empty() &&
        (pos <= checkpoints_.back().pos || raw < checkpoints_.back().raw + int64_t(format_.nSamplesPerSec)))
        return;
    checkpoints_.push_back({pos, raw, pts});
}

// Reads packets without decoding them from the last checkpoint on, up to the raw frame,
// counting their samples and leaving a checkpoint about every second. The demuxer is then
// anywhere: a seek must follow.
void FfmpegDecoder::ScanCheckpointsTo(int64_t raw) {
    const Checkpoint from = checkpoints_.back();
    if (av_seek_frame(demuxer_, stream_, from.pos, AVSEEK_FLAG_BYTE) < 0)
        return;
    const AVRational timeBase = demuxer_->streams[stream_]->time_base;
    const int64_t rate = format_.nSamplesPerSec;
    int64_t at = from.raw;
    while (at < raw && av_read_frame(demuxer_, packet_) >= 0) {
        if (packet_->stream_index == stream_) {
            const Checkpoint& last = checkpoints_.back();
            if (packet_->pos > last.pos && at >= last.raw + rate)
                checkpoints_.push_back({packet_->pos, at, AV_NOPTS_VALUE});
            at += av_rescale_q(packet_->duration, timeBase, AVRational{1, int(rate)});
        }
        av_packet_unref(packet_);
    }
}

const FfmpegDecoder::Checkpoint* FfmpegDecoder::CheckpointBefore(int64_t raw) const {
    auto after = std::upper_bound(checkpoints_.begin(), checkpoints_.end(), raw,
                                  [](int64_t r, const Checkpoint& c) { return r < c.raw; });
    return after == checkpoints_.begin() ? nullptr : &*(after - 1);
}

void FfmpegDecoder::SeekToFrame(int64_t frame) {
    frame = std::max<int64_t>(0, frame);
    const int64_t raw = OutputToRaw(frame);
    const uint32_t pendingBytes = PendingBytes();
    const int64_t pendingFrames = pendingBytes / format_.nBlockAlign;
    const int64_t current = RawToOutput(rawAfterPending_) - pendingFrames;
    const int64_t rate = format_.nSamplesPerSec;
    // The decoder's state depends on a few frames before: from a checkpoint this much
    // before the target on, the sound is the same as in a play-through.
    const int64_t preroll = rate / 2;
    const Checkpoint* checkpoint = CheckpointBefore(raw - preroll);
    // Decoding forward is exact for every codec; for a long way forward a container seek or
    // a checkpoint is cheaper, and reading the packets on to the target (without decoding
    // them) leaves checkpoints there.
    if (ready_ && ownTrimming_ && !checkpoints_.empty() && raw > checkpoints_.back().raw + 10 * rate &&
        raw > OutputToRaw(current) + 10 * rate) {
        ScanCheckpointsTo(raw);
        checkpoint = CheckpointBefore(raw - preroll);
        if (checkpoint) {
            SeekToCheckpoint(*checkpoint, raw);
            return;
        }
    }
    const bool checkpointAhead = checkpoint && checkpoint->raw > OutputToRaw(current) + 2 * rate;
    if (ready_ && pendingBytes % format_.nBlockAlign == 0 && frame >= current &&
        (exactTimestamps_ ? frame - current <= 2 * rate : !checkpointAhead)) {
        DropPending(uint32_t(std::min(frame - current, pendingFrames)) * format_.nBlockAlign);
        discardUntilRaw_ = raw;
        return;
    }
    if (ready_ && exactTimestamps_)
        SeekInContainer(raw);
    else if (ready_ && checkpoint)
        SeekToCheckpoint(*checkpoint, raw);
    else
        RewindAndSkipTo(raw);
}

void FfmpegDecoder::SeekInContainer(int64_t raw) {
    const AVStream* stream = demuxer_->streams[stream_];
    const int64_t ts = startPts_ + av_rescale_q(raw, AVRational{1, int(format_.nSamplesPerSec)}, stream->time_base);
    if (av_seek_frame(demuxer_, stream_, ts, AVSEEK_FLAG_BACKWARD) < 0) {
        RewindAndSkipTo(raw);
        return;
    }
    RestartDecoding(raw);
    syncFromTimestamp_ = true;
}

// A plain mp3 file is a run of frames where a byte position is exact; its timestamps after
// such a seek mean nothing. The other files with checkpoints are asked for a time a second
// before the checkpoint's, since their demuxers may land a little after the time asked for;
// the frames up to the checkpoint are dropped.
void FfmpegDecoder::SeekToCheckpoint(const Checkpoint& checkpoint, int64_t raw) {
    // Only checkpoints found again by time have one: those of a plain mp3 file carry no time.
    const auto earlier = [&] {
        const AVRational timeBase = demuxer_->streams[stream_]->time_base;
        return checkpoint.pts - av_rescale_q(1, AVRational{1, 1}, timeBase);
    };
    const int result = ownTrimming_ ? av_seek_frame(demuxer_, stream_, checkpoint.pos, AVSEEK_FLAG_BYTE)
                                    : av_seek_frame(demuxer_, stream_, earlier(), AVSEEK_FLAG_BACKWARD);
    if (result < 0) {
        RewindAndSkipTo(raw);
        return;
    }
    RestartDecoding(raw);
    syncFromCheckpoint_ = true;
    sync_ = checkpoint;
}

void FfmpegDecoder::RestartDecoding(int64_t discardUntilRaw) {
    avcodec_flush_buffers(codec_);
    if (swr_)
        swr_init(swr_);
    ClearPending();
    inputDrained_ = false;
    discardUntilRaw_ = discardUntilRaw;
}

// Opening the file again gives exactly the state right after open, for every format;
// decoding from there to the frame makes the landing sample exact.
void FfmpegDecoder::RewindAndSkipTo(int64_t raw) {
    CloseInput();
    OpenInput();
    discardUntilRaw_ = raw;
}

}  // namespace tessora
