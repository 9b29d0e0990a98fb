/*
 * Draws its caption from an LED font bitmap, one cell per character. The caption becomes glyph
 * codes, and a window of numChars codes, chosen by alignment and scroll step, is drawn cell by
 * cell. A timer advances the step to scroll. applySize derives the size from either the caption
 * length or the width, and colour changes recolour a private copy of the font bitmap.
 */
#include "widgets/LEDLabel.h"

#include "widgets/ChangeValue.h"
#include "widgets/ColorRef.h"

#include <QPainter>
#include <QResizeEvent>
#include <QTimer>

namespace tessora {
namespace {

constexpr quint32 kPureGreen = 65280;
constexpr quint32 kDarkGreen = 32768;

}  // namespace

TLEDLabel::TLEDLabel(QWidget* parent)
    : TBevelControl(parent),
      ledColor_(colorFromRef(kPureGreen)),
      inactiveColor_(colorFromRef(kDarkGreen)),
      scrollTimer_(new QTimer(this))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    resize(11, 13);
    {
        // The starting frame and size stand until a property that sizes the label changes.
        QSignalBlocker quiet(&bevel());
        // Blocking the bevel's signal keeps bevelChanged, and so applySize, from running before
        // the font bitmap is loaded.
        bevel().setBorderSpace(2);
    }
    recolourFont();
    scrollTimer_->setInterval(scrollSpeed_);
    connect(scrollTimer_, &QTimer::timeout, this, &TLEDLabel::scrollTick);
}

void TLEDLabel::setCaption(const QString& caption)
{
    if (!changeValue(caption_, caption))
        return;
    codes_ = ledCodes(caption);
    applySize();
    update();
}

void TLEDLabel::setFontSize(TLEDFontSize font)
{
    if (!changeValue(fontSize_, font))
        return;
    recolourFont();
    // Another font has other cells, so the size follows it.
    applySize();
}

void TLEDLabel::setLedColor(const QColor& color)
{
    if (changeValue(ledColor_, color))
        recolourFont();
}

void TLEDLabel::setInactiveColor(const QColor& color)
{
    if (changeValue(inactiveColor_, color))
        recolourFont();
}

void TLEDLabel::setDrawInactive(bool draw)
{
    if (changeValue(drawInactive_, draw))
        recolourFont();
}

void TLEDLabel::colorChanged()
{
    recolourFont();
}

void TLEDLabel::bevelChanged()
{
    applySize();
    update();
}

void TLEDLabel::setNumChars(int numChars)
{
    if (numChars < 0 || numChars == numChars_)
        return;
    numChars_ = numChars;
    // With a fixed width the cell count follows the width, so the width takes the count first.
    if (!autoSize_) {
        const QSize cell = cellSize();
        resize(ledWidthForCells(numChars_, ledSpace_, bevel().width(), cell.width()), height());
    }
    applySize();
}

void TLEDLabel::setLedSpace(int space)
{
    if (space < 1 || space == ledSpace_)
        return;
    ledSpace_ = space;
    applySize();
    update();
}

void TLEDLabel::setAutoSize(bool autoSize)
{
    if (changeValue(autoSize_, autoSize))
        applySize();
}

void TLEDLabel::setAlignment(TAlignment alignment)
{
    if (changeValue(alignment_, alignment))
        update();
}

void TLEDLabel::setScrollSpeed(int milliseconds)
{
    if (milliseconds < 1)
        return;
    scrollSpeed_ = milliseconds;
    scrollTimer_->setInterval(milliseconds);
}

void TLEDLabel::setStartStep(int step)
{
    if (step < 0 || step > captionLength())
        return;
    startStep_ = step;
    setCurrentStep(step);
}

void TLEDLabel::setCurrentStep(int step)
{
    if (step < 0 || step > captionLength() || step == currentStep_)
        return;
    currentStep_ = step;
    update();
}

void TLEDLabel::setAutoScroll(bool scroll)
{
    autoScroll_ = scroll;
    if (scroll && !scrollTimer_->isActive()) {
        // A step past the end of the caption is reset to startStep before scrolling starts.
        if (currentStep_ > captionLength())
            currentStep_ = startStep_;
        // Scrolling sets left justification directly; the update at the end repaints with it.
        alignment_ = TAlignment::taLeftJustify;
        emit onBegin();
        scrollTimer_->start();
    } else if (!scroll) {
        scrollTimer_->stop();
    }
    update();
}

void TLEDLabel::scrollTick()
{
    ++currentStep_;
    if (isVisible())
        update();
    // Reaching the caption length ends one pass: with autoScroll on, the step returns to startStep
    // and the timer keeps running, and onEnd is emitted in either branch.
    if (currentStep_ >= captionLength()) {
        if (autoScroll_)
            currentStep_ = startStep_;
        else
            scrollTimer_->stop();
        emit onEnd();
    } else {
        emit onStep();
    }
}

void TLEDLabel::setDoubleBuffer(bool on)
{
    if (changeValue(doubleBuffer_, on))
        update();
}

void TLEDLabel::setOnDrawBitmap(DrawBitmapHandler handler)
{
    onDrawBitmap_ = std::move(handler);
    update();
}

QByteArray TLEDLabel::shownCodes() const
{
    return ledWindow(codes_, numChars_, alignment_, currentStep_);
}

QSize TLEDLabel::cellSize() const
{
    return ledCellSize(fontBitmap_.size());
}

QSize TLEDLabel::sizeHint() const
{
    const int b = bevel().width();
    const QSize cell = cellSize();
    return {ledWidthForCells(numChars_, ledSpace_, b, cell.width()), 2 * b + cell.height()};
}

void TLEDLabel::applySize()
{
    // The guard stops the resize below from re-entering through resizeEvent.
    if (sizing_)
        return;
    sizing_ = true;
    const int b = bevel().width();
    const QSize cell = cellSize();
    // With autoSize the label holds one cell per caption character; otherwise the count is as many
    // cells as the current width holds, and sizeHint then snaps the width to that count.
    numChars_ = autoSize_ ? captionLength() : ledCellsForWidth(width(), ledSpace_, b, cell.width());
    const QSize wanted = sizeHint();
    if (wanted != size())
        resize(wanted);
    updateGeometry();
    sizing_ = false;
}

void TLEDLabel::resizeEvent(QResizeEvent* event)
{
    TBevelControl::resizeEvent(event);
    // Any resize, including one from a layout, is snapped back to the size applySize derives.
    applySize();
}

void TLEDLabel::recolourFont()
{
    // When inactive drawing is off, unlit segments take the background colour, so they vanish.
    fontBitmap_ = recolourLedFont(ledFontBitmap(fontSize_), ledColor_,
                                  drawInactive_ ? inactiveColor_ : color(), color());
    update();
}

void TLEDLabel::drawCells(QPainter& painter, const QPoint& origin) const
{
    const QSize cell = cellSize();
    // With ledSpace 1 the cells sit edge to edge; 20-wide cells with ledSpace 2 start 21 pixels
    // apart.
    const int pitch = cell.width() + ledSpace_ - 1;
    const QByteArray shown = shownCodes();
    for (int i = 0; i < shown.size(); ++i) {
        const QRect source = ledCellRect(static_cast<unsigned char>(shown.at(i)), cell);
        painter.drawImage(origin + QPoint(i * pitch, 0), fontBitmap_, source);
    }
}

void TLEDLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintFrame(painter);
    const QRect inner = innerRect();
    if (!doubleBuffer_) {
        // Without double buffering the cells draw straight onto the widget, clipped so a long
        // caption cannot spill over the frame.
        painter.setClipRect(inner);
        drawCells(painter, inner.topLeft());
        return;
    }
    if (!inner.isValid())
        return;
    // The buffer starts in the control colour, so the area past the last cell matches the
    // background.
    QImage bitmap(inner.size(), QImage::Format_RGB32);
    bitmap.fill(color());
    {
        QPainter offscreen(&bitmap);
        drawCells(offscreen, QPoint(0, 0));
    }
    // A drawBitmap handler receives the finished bitmap and takes over putting it on the screen.
    if (onDrawBitmap_)
        onDrawBitmap_(*this, painter, bitmap, inner);
    else
        painter.drawImage(inner.topLeft(), bitmap);
}

}  // namespace tessora
