/*
 * Keeps a ring of the last kCount byte-range records. Record overwrites the oldest, and GetPosTime
 * searches newest first, interpolating linearly inside the matching range.
 */
#include "audio/PositionTimes.h"

#include "audio/AudioErrors.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace tessora {

void TPositionTimes::Clear() {
    std::fill(std::begin(records_), std::end(records_), TPositionRecord{});
    next_ = 0;
}

void TPositionTimes::Record(int32_t posStart, int32_t posEnd, MediaTime mediaStart, MediaTime mediaEnd) {
    if (mediaEnd < mediaStart) MIXER_ASSERT_FAIL("Internal Error: Time Start higher then Time End");
    if (posStart >= posEnd) MIXER_ASSERT_FAIL("Internal Error: Position Start not inferior to Position End");
    records_[next_] = {posStart, posEnd, mediaStart, mediaEnd};
    next_ = (next_ + 1) % kCount;
}

int64_t TPositionTimes::GetPosTime(int32_t cursor) const {
    // The slot written next holds the oldest record and is never looked at.
    for (int back = 1; back < kCount; ++back) {
        // back = 1 is the newest record; adding kCount keeps the index non-negative.
        const TPositionRecord& r = records_[(next_ - back + kCount) % kCount];
        if (r.PosStart <= cursor && cursor < r.PosEnd) {
            const double fraction = double(cursor - r.PosStart) / double(r.PosEnd - r.PosStart);
            // A record of bytes 0..1000 over media 0..2000 units gives 500 units for cursor 250,
            // which is then converted to milliseconds.
            return (r.MediaStart + MediaTime(std::trunc(fraction * double(r.MediaEnd - r.MediaStart)))) /
                   kMediaUnitsPerMs;
        }
    }
    MIXER_ASSERT_FAIL("Internal Error: unable to GetPosTime");
}

}  // namespace tessora
