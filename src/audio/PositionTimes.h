#pragma once
// The position map of a mixer channel: which media time went into which bytes of its ring, so
// that the play cursor tells the position in the file.

#include "audio/AudioFileRead.h"

#include <cstdint>

namespace tessora {

// Which bytes of the device buffer a media-time range was written to.
struct TPositionRecord {
    int32_t PosStart = 0;
    int32_t PosEnd = 0;
    MediaTime MediaStart = 0;
    MediaTime MediaEnd = 0;
};

class TPositionTimes {
public:
    static constexpr int kCount = 50;
    void Clear();
    void Record(int32_t posStart, int32_t posEnd, MediaTime mediaStart, MediaTime mediaEnd);
    // Milliseconds of media time at the buffer offset, from the newest record covering it.
    int64_t GetPosTime(int32_t cursor) const;

private:
    TPositionRecord records_[kCount];
    int next_ = 0;
};

}  // namespace tessora
