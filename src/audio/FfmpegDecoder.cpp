#include "audio/FfmpegDecoder.h"

#include "audio/Mp3Tag.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <optional>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

namespace tessora {

void RaiseFfmpegError(int code, const QString& text) {
    throw EAudioReadError(text, code);
}

void RaiseFfmpegError(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    if (av_strerror(code, text, sizeof text) < 0 || text[0] == '\0')
        RaiseFfmpegError(code, QStringLiteral("Unrecognized error value."));
    RaiseFfmpegError(code, QString::fromUtf8(text));
}

namespace {

void Check(int result) {
    if (result < 0)
        RaiseFfmpegError(result);
}

// FFmpeg's complaints about damaged frames go nowhere: the reader skips such frames and
// reports real failures as exceptions.
void QuietFfmpegLog() {
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_level(AV_LOG_FATAL); });
}

[[noreturn]] void RaiseOpenError(int code, const QString& fileName) {
    if (code == AVERROR(ENOENT))
        RaiseFfmpegError(code, QStringLiteral("File not found"));
    // A file no demuxer recognises fails its probe with one of these two.
    if (code == AVERROR_INVALIDDATA || code == AVERROR(EINVAL)) {
        QFileInfo info(fileName);
        if (info.exists() && info.size() == 0)
            RaiseFfmpegError(code, QStringLiteral("The file is empty."));
        RaiseFfmpegError(code, QStringLiteral("Unsupported file format."));
    }
    RaiseFfmpegError(code);
}

AVChannelLayout InputLayout(const AVChannelLayout& layout) {
    AVChannelLayout result{};
    if (layout.order != AV_CHANNEL_ORDER_UNSPEC) {
        av_channel_layout_copy(&result, &layout);
    } else if (layout.nb_channels == 3) {
        // Three channels without a mask are left, right and centre in a wave file.
        result = AV_CHANNEL_LAYOUT_SURROUND;
    } else {
        av_channel_layout_default(&result, layout.nb_channels);
    }
    return result;
}

uint64_t LayoutKey(const AVChannelLayout& layout) {
    const uint64_t mask = layout.order == AV_CHANNEL_ORDER_NATIVE ? layout.u.mask : 0;
    return mask ^ (uint64_t(layout.order) << 56) ^ (uint64_t(layout.nb_channels) << 48);
}

}  // namespace

FfmpegDecoder::FfmpegDecoder(const QString& fileName) : fileName_(fileName) {
    QuietFfmpegLog();
    try {
        OpenInput();
        ChooseOutputFormat();
        frameCount_ = CountFrames();
    } catch (...) {
        CloseInput();
        throw;
    }
}

FfmpegDecoder::~FfmpegDecoder() {
    CloseInput();
}

void FfmpegDecoder::OpenInput() {
    // Always a local file: a name with a colon is no protocol, and no file may make FFmpeg
    // open anything but other local files.
    const QByteArray url = "file:" + QFile::encodeName(fileName_);
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    const int result = avformat_open_input(&demuxer_, url.constData(), nullptr, &options);
    av_dict_free(&options);
    if (result < 0)
        RaiseOpenError(result, fileName_);
    Check(avformat_find_stream_info(demuxer_, nullptr));
    const AVCodec* decoder = nullptr;
    stream_ = av_find_best_stream(demuxer_, AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
    if (stream_ == AVERROR_STREAM_NOT_FOUND)
        RaiseFfmpegError(stream_, QStringLiteral("The file has no audio stream."));
    if (stream_ == AVERROR_DECODER_NOT_FOUND) {
        const int audio = av_find_best_stream(demuxer_, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
        const char* name = audio >= 0 ? avcodec_get_name(demuxer_->streams[audio]->codecpar->codec_id) : "unknown";
        RaiseFfmpegError(stream_, QStringLiteral("Unsupported audio format: %1.").arg(QString::fromUtf8(name)));
    }
    Check(stream_);
    const AVStream* stream = demuxer_->streams[stream_];
    codec_ = avcodec_alloc_context3(decoder);
    if (!codec_)
        RaiseFfmpegError(AVERROR(ENOMEM));
    Check(avcodec_parameters_to_context(codec_, stream->codecpar));
    codec_->thread_count = 1;
    codec_->pkt_timebase = stream->time_base;
    // For a plain mp3 file the reader drops the encoder delay and padding itself, on a
    // timeline of its own that byte-position seeks cannot confuse.
    ownTrimming_ = codec_->codec_id == AV_CODEC_ID_MP3 && std::strcmp(demuxer_->iformat->name, "mp3") == 0;
    if (ownTrimming_)
        codec_->flags2 |= AV_CODEC_FLAG2_SKIP_MANUAL;
    Check(avcodec_open2(codec_, decoder, nullptr));
    if (codec_->sample_rate <= 0 || codec_->ch_layout.nb_channels <= 0)
        RaiseFfmpegError(AVERROR_INVALIDDATA, QStringLiteral("Unsupported audio format: no sample rate or channels."));
    packet_ = av_packet_alloc();
    frame_ = av_frame_alloc();
    if (!packet_ || !frame_)
        RaiseFfmpegError(AVERROR(ENOMEM));
    const AVCodecDescriptor* descriptor = avcodec_descriptor_get(codec_->codec_id);
    exactTimestamps_ = descriptor && (descriptor->props & AV_CODEC_PROP_INTRA_ONLY) &&
                       (descriptor->props & AV_CODEC_PROP_LOSSLESS);
    startPts_ = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
    // Decoders whose state a few frames settle completely. Others (AAC and Opus with their
    // noise generators, for one) never sound the same after a seek as in a play-through.
    const AVCodecID settling[] = {AV_CODEC_ID_WMAV1, AV_CODEC_ID_WMAV2, AV_CODEC_ID_VORBIS};
    timeCheckpoints_ = !ownTrimming_ && !exactTimestamps_ &&
                       std::find(std::begin(settling), std::end(settling), codec_->codec_id) != std::end(settling);
    inputDrained_ = false;
    syncFromTimestamp_ = false;
    syncFromCheckpoint_ = false;
    ClearPending();
    rawAfterPending_ = 0;
    discardUntilRaw_ = 0;
    ready_ = true;
}

void FfmpegDecoder::CloseInput() {
    ready_ = false;
    swr_free(&swr_);
    swrInputFormat_ = -1;
    av_frame_free(&frame_);
    av_packet_free(&packet_);
    avcodec_free_context(&codec_);
    avformat_close_input(&demuxer_);
    ClearPending();
}

void FfmpegDecoder::ChooseOutputFormat() {
    const bool eightBit = codec_->sample_fmt == AV_SAMPLE_FMT_U8 || codec_->sample_fmt == AV_SAMPLE_FMT_U8P;
    outSampleFormat_ = eightBit ? AV_SAMPLE_FMT_U8 : AV_SAMPLE_FMT_S16;
    const uint16_t channels = codec_->ch_layout.nb_channels == 1 ? 1 : 2;
    format_ = PcmFormat(uint32_t(codec_->sample_rate), channels, eightBit ? 8 : 16);
}

int64_t FfmpegDecoder::CountFrames() {
    const AVStream* stream = demuxer_->streams[stream_];
    const AVRational outRate{1, int(format_.nSamplesPerSec)};
    if (ownTrimming_) {
        // The container's figure counts the encoder delay and padding; the tag or the
        // packets tell what really comes out.
        if (const std::optional<Mp3Tag> tag = ReadMp3Tag(fileName_)) {
            const int64_t raw = tag->frames * tag->samplesPerFrame;
            if (tag->gapless)
                SetGaplessTrim(raw, tag->delay, tag->padding);
            // A cut file: the frames that are there tell its length (the tail trim lies past them).
            return RawToOutput(HeaderLengthFits(*tag) ? raw : std::min(raw, ScanPacketFrames()));
        }
        return ScanPacketFrames();
    }
    // A length guessed from the bit rate is no length; the packets know better.
    if (demuxer_->duration_estimation_method == AVFMT_DURATION_FROM_BITRATE)
        return ScanPacketFrames();
    if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0)
        return av_rescale_q(stream->duration, stream->time_base, outRate);
    if (demuxer_->duration != AV_NOPTS_VALUE && demuxer_->duration > 0)
        return av_rescale_q(demuxer_->duration, AV_TIME_BASE_Q, outRate);
    return ScanPacketFrames();
}

// Sums the packet durations without decoding, then starts the file afresh.
int64_t FfmpegDecoder::ScanPacketFrames() {
    const AVRational timeBase = demuxer_->streams[stream_]->time_base;
    int64_t total = 0;
    while (av_read_frame(demuxer_, packet_) >= 0) {
        if (packet_->stream_index == stream_ && packet_->duration > 0)
            total += packet_->duration;
        av_packet_unref(packet_);
    }
    CloseInput();
    OpenInput();
    return av_rescale_q(total, timeBase, AVRational{1, int(format_.nSamplesPerSec)});
}

bool FfmpegDecoder::DecodeNextBlock() {
    while (true) {
        if (ReceiveFrame()) {
            if (AcceptFrame())
                return true;
            continue;
        }
        if (!FeedPacket())
            return false;
    }
}

// True with a new frame in frame_; false when the decoder wants input or has ended.
bool FfmpegDecoder::ReceiveFrame() {
    if (!ready_)
        return false;
    const int result = avcodec_receive_frame(codec_, frame_);
    if (result == 0)
        return true;
    if (result == AVERROR(ENOMEM))
        RaiseFfmpegError(result);
    return false;  // EAGAIN, end of stream, or a damaged frame that is skipped
}

// Gives the decoder the next packet of our stream, or the final flush. False once
// the decoder has had everything.
bool FfmpegDecoder::FeedPacket() {
    if (inputDrained_ || !ready_)
        return false;
    while (true) {
        const int result = av_read_frame(demuxer_, packet_);
        if (result == AVERROR_EOF || result == AVERROR_INVALIDDATA) {
            // A truncated or damaged tail ends the data; what was decoded stays.
            inputDrained_ = true;
            avcodec_send_packet(codec_, nullptr);
            return true;
        }
        Check(result);
        if (packet_->stream_index != stream_) {
            av_packet_unref(packet_);
            continue;
        }
        const int sent = avcodec_send_packet(codec_, packet_);
        av_packet_unref(packet_);
        if (sent == AVERROR(ENOMEM))
            RaiseFfmpegError(sent);
        return true;  // a packet the decoder refuses is damaged and skipped
    }
}

// Places the decoded frame on the raw timeline and keeps, converted, what is neither
// trimmed nor before a seek target.
bool FfmpegDecoder::AcceptFrame() {
    if (syncFromTimestamp_ && !SyncFromTimestamp())
        return false;
    if (syncFromCheckpoint_ && !SyncFromCheckpoint())
        return false;
    const int64_t start = rawAfterPending_;
    RecordCheckpoint(start);
    int64_t keepFrom = std::max({start, discardUntilRaw_, trimHead_});
    if (keepFrom >= tailStart_ && keepFrom < tailEnd_)
        keepFrom = tailEnd_;
    const bool sameRate = frame_->sample_rate == int(format_.nSamplesPerSec);
    if (sameRate && keepFrom >= start + frame_->nb_samples) {
        rawAfterPending_ += frame_->nb_samples;  // dropped without converting
        return false;
    }
    rawAfterPending_ = start + ConvertFrame();
    int64_t keepTo = rawAfterPending_;
    if (start < tailStart_ && keepTo > tailStart_)
        keepTo = tailStart_;
    if (keepFrom >= keepTo) {
        ClearPending();
        return false;
    }
    DropPending(uint32_t(keepFrom - start) * format_.nBlockAlign);
    KeepPending(uint32_t(keepTo - keepFrom) * format_.nBlockAlign);
    return true;
}

void FfmpegDecoder::SetGaplessTrim(int64_t rawFrames, int64_t delay, int64_t padding) {
    // The decoder itself adds 529 samples of delay to the encoder's.
    constexpr int64_t kDecoderDelay = 529;
    trimHead_ = std::min(rawFrames, delay + kDecoderDelay);
    if (padding > kDecoderDelay && rawFrames - padding + kDecoderDelay > trimHead_) {
        tailStart_ = rawFrames - padding + kDecoderDelay;
        tailEnd_ = rawFrames;
    }
}

int64_t FfmpegDecoder::RawToOutput(int64_t raw) const {
    int64_t out = raw - std::min(raw, trimHead_);
    if (raw > tailStart_)
        out -= std::min(raw, tailEnd_) - tailStart_;
    return out;
}

int64_t FfmpegDecoder::OutputToRaw(int64_t frame) const {
    int64_t raw = frame + trimHead_;
    if (raw >= tailStart_)
        raw += tailEnd_ - tailStart_;
    return raw;
}

bool FfmpegDecoder::IsPassthrough() const {
    return frame_->format == outSampleFormat_ && frame_->ch_layout.nb_channels == format_.nChannels &&
           frame_->sample_rate == int(format_.nSamplesPerSec);
}

// Points the pending block at the frame's samples in the delivered format; returns its frames.
uint32_t FfmpegDecoder::ConvertFrame() {
    if (IsPassthrough()) {
        SetPending(frame_->data[0], uint32_t(frame_->nb_samples) * format_.nBlockAlign);
        return uint32_t(frame_->nb_samples);
    }
    ConfigureResampler();
    const int capacity = swr_get_out_samples(swr_, frame_->nb_samples);
    Check(capacity);
    converted_.resize(size_t(capacity) * format_.nBlockAlign);
    uint8_t* out = converted_.data();
    const int produced = swr_convert(swr_, &out, capacity, const_cast<const uint8_t**>(frame_->extended_data),
                                     frame_->nb_samples);
    Check(produced);
    SetPending(converted_.data(), uint32_t(produced) * format_.nBlockAlign);
    return uint32_t(produced);
}

void FfmpegDecoder::ConfigureResampler() {
    const uint64_t layoutKey = LayoutKey(frame_->ch_layout);
    if (swr_ && swrInputFormat_ == frame_->format && swrInputRate_ == frame_->sample_rate &&
        swrInputLayoutKey_ == layoutKey)
        return;
    swr_free(&swr_);
    AVChannelLayout in = InputLayout(frame_->ch_layout);
    AVChannelLayout out{};
    av_channel_layout_default(&out, format_.nChannels);
    const int result = swr_alloc_set_opts2(&swr_, &out, AVSampleFormat(outSampleFormat_), int(format_.nSamplesPerSec),
                                           &in, AVSampleFormat(frame_->format), frame_->sample_rate, 0, nullptr);
    av_channel_layout_uninit(&in);
    av_channel_layout_uninit(&out);
    Check(result);
    Check(swr_init(swr_));
    swrInputFormat_ = frame_->format;
    swrInputRate_ = frame_->sample_rate;
    swrInputLayoutKey_ = layoutKey;
}

}  // namespace tessora
