#pragma once
// The encoder's own header in the first frame of an MP3 file: how many frames it wrote and,
// from the LAME tag, the encoder delay and padding, so that a plain MP3's length is exact and
// its sound gapless.

#include <QString>

#include <cstdint>
#include <optional>

namespace tessora {

// What an MP3 encoder wrote into its Xing/Info header (with the LAME tag's encoder delay and
// padding) or its VBRI header. Nothing when the first frame carries no such header.
struct Mp3Tag {
    int64_t frames = 0;
    int64_t samplesPerFrame = 0;
    int64_t bytes = 0;           // of the frames, when the header says (0: it does not)
    int64_t leastFrameBytes = 0; // the smallest frame this version, layer and rate allow
    int64_t bytesPresent = 0;    // in the file from the header's frame on
    bool gapless = false;  // delay and padding are known
    int64_t delay = 0;
    int64_t padding = 0;
};

// Reads the header from the file; nothing when it has none or cannot be read.
std::optional<Mp3Tag> ReadMp3Tag(const QString& fileName);
// Whether a cut file still holds the frames its header counts: the header is written first
// and knows nothing of a copy that stopped half way.
bool HeaderLengthFits(const Mp3Tag& tag);

}  // namespace tessora
