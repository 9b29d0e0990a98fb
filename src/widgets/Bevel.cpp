/*
 * Paints a bevelled frame in layers from the outside in: an optional one-pixel black line, the
 * outer bevel, a border ring, the inner bevel and a spacing ring. Five of its colours follow a
 * palette until they are set explicitly. width() adds up the same layers that paint() draws, so
 * the two must change together.
 */
#include "widgets/Bevel.h"

#include <QPainter>
#include <QSignalBlocker>

namespace tessora {
namespace {

// The line of the single frame; the classic window-frame colour.
const QColor kFrameLine = Qt::black;

// Fills a ring `width` pixels wide along the inside of `r`, and returns what is left inside it.
QRect fillRing(QPainter& painter, const QRect& r, int width, const QColor& color)
{
    if (width <= 0 || r.isEmpty())
        return r;
    const QRect inside = r.adjusted(width, width, -width, -width);
    QRegion ring(r);
    // When the ring is too wide for the rectangle, the inside is invalid and the whole rectangle
    // is filled.
    ring -= inside.isValid() ? QRegion(inside) : QRegion();
    for (const QRect& part : ring)
        painter.fillRect(part, color);
    return inside;
}

// A bevel `width` pixels deep: top and left lines in one colour, bottom and right in the other.
QRect drawBevel(QPainter& painter, QRect r, int width, TBevelCut cut, const QColor& light,
                const QColor& shadow)
{
    if (cut == TBevelCut::bvNone)
        return r;
    // Lowered swaps the colours, so the shadow falls on the top and left.
    const QColor& topLeft = cut == TBevelCut::bvLowered ? shadow : light;
    const QColor& bottomRight = cut == TBevelCut::bvLowered ? light : shadow;
    for (int i = 0; i < width && !r.isEmpty(); ++i) {
        // The top and left lines stop one pixel short, so the bottom-right colour takes the
        // top-right and bottom-left corners. Example: a 4 x 3 rectangle gets a 3-pixel top line,
        // and the column at x 3 is in the shadow colour.
        painter.fillRect(QRect(r.left(), r.top(), r.width() - 1, 1), topLeft);
        painter.fillRect(QRect(r.left(), r.top(), 1, r.height() - 1), topLeft);
        painter.fillRect(QRect(r.right(), r.top(), 1, r.height()), bottomRight);
        painter.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), bottomRight);
        r.adjust(1, 1, -1, -1);
    }
    return r;
}

}  // namespace

TBevel::TBevel(const QPalette& palette, QObject* parent) : QObject(parent)
{
    // The blocker keeps the first reading of the palette from emitting changed during
    // construction.
    QSignalBlocker quiet(this);
    followPalette(palette);
}

void TBevel::followPalette(const QPalette& palette)
{
    bool changed = false;
    for (PaletteColor* field : {&borderColor_, &innerLight_, &outerLight_, &innerShadow_, &outerShadow_}) {
        if (field->followsPalette)
            changed = changeValue(field->color, palette.color(field->role)) || changed;
    }
    if (changed)
        emit this->changed();
}

void TBevel::setPaletteColor(PaletteColor& field, const QColor& color)
{
    // Setting a colour detaches it from the palette, and later followPalette calls leave it alone.
    field.followsPalette = false;
    assign(field.color, color);
}

int TBevel::width() const
{
    int width = borderWidth_ + borderSpace_;
    if (outer_ != TBevelCut::bvNone)
        width += outerWidth_;
    if (inner_ != TBevelCut::bvNone)
        width += innerWidth_;
    if (borderStyle_ != TBorderStyle::bsNone)
        width += 1;
    return width;
}

void TBevel::paint(QPainter& painter, const QRect& outer) const
{
    QRect r = outer;
    // The frame line is one pixel, matching the +1 in width().
    if (borderStyle_ != TBorderStyle::bsNone)
        r = fillRing(painter, r, 1, kFrameLine);
    r = drawBevel(painter, r, outerWidth_, outer_, outerLight_.color, outerShadow_.color);
    r = fillRing(painter, r, borderWidth_, borderColor_.color);
    r = drawBevel(painter, r, innerWidth_, inner_, innerLight_.color, innerShadow_.color);
    fillRing(painter, r, borderSpace_, borderSpaceColor_);
}

}  // namespace tessora
