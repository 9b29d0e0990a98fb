/*
 * Holds the gauge geometry. It clamps the settings and fits as many spots as it can along the
 * inner length, splitting the leftover evenly into margins. It maps spot numbers, counted from 1,
 * to zones, lit counts and rectangles inside the inner area.
 */
#include "widgets/LEDGaugeLayout.h"

#include <algorithm>
#include <cstdint>

namespace tessora {

int clampSpotWidth(int spotWidth, int length)
{
    return std::clamp(spotWidth, 1, std::max(1, length / 3));
}

int clampSpotSpace(int spotSpace)
{
    return std::clamp(spotSpace, 0, kMaxSpotSpace);
}

int clampZonePoint(int point)
{
    return std::clamp(point, 1, 100);
}

int clampProgress(int progress)
{
    return std::clamp(progress, 0, 100);
}

int gaugeLength(const QSize& inner, TLEDGaugeKind kind)
{
    return std::max(1, kind == TLEDGaugeKind::gkHorizontal ? inner.width() : inner.height());
}

TGaugeLayout TGaugeLayout::compute(int length, int spotWidth, int spotSpace, int point1, int point2)
{
    TGaugeLayout layout;
    layout.length = std::max(1, length);
    layout.spotWidth = spotWidth;
    layout.spotSpace = spotSpace;
    const int pitch = spotWidth + spotSpace;
    // The space is added once because the last spot needs none after it: length 100, width 8,
    // space 2 gives (100 + 2) / 10 = 10 spots and margin (2 + 100 - 100) / 2 = 1, so the spots
    // cover pixels 1 to 98.
    layout.spotCount = std::max(1, (layout.length + spotSpace) / pitch);
    layout.margin = (spotSpace + layout.length - layout.spotCount * pitch) / 2;
    // With 10 spots and points 50 and 85, spots 1 to 5 are zone 1, 6 to 8 zone 2, and 9 and 10
    // zone 3.
    layout.zone1Limit = point1 * layout.spotCount / 100;
    layout.zone2Limit = point2 * layout.spotCount / 100;
    return layout;
}

int TGaugeLayout::litCount(int progress) const
{
    // 64-bit arithmetic keeps progress times spot count from overflowing.
    const std::int64_t lit = std::int64_t(progress) * spotCount / 100;
    return int(std::clamp<std::int64_t>(lit, 0, spotCount));
}

int TGaugeLayout::zoneOf(int spot) const
{
    if (spot <= zone1Limit)
        return 1;
    return spot <= zone2Limit ? 2 : 3;
}

int TGaugeLayout::spotOffset(int spot) const
{
    return margin + (spot - 1) * (spotWidth + spotSpace);
}

QRect TGaugeLayout::spotRect(int spot, const QSize& inner, TLEDGaugeKind kind,
                             TLEDGaugeDirection direction) const
{
    const int offset = spotOffset(spot);
    const bool reversed = direction == TLEDGaugeDirection::dirReversed;
    if (kind == TLEDGaugeKind::gkHorizontal) {
        const int x = reversed ? inner.width() - offset - spotWidth : offset;
        return {x, 0, spotWidth, inner.height()};
    }
    // Vertical bars fill from the bottom unless reversed.
    const int y = reversed ? offset : inner.height() - offset - spotWidth;
    return {0, y, inner.width(), spotWidth};
}

}  // namespace tessora
