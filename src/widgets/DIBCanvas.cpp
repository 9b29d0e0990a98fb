/*
 * Keeps an RGB32 image as an off-screen canvas with row fills and a checkerboard fill. It also
 * provides a bevelled control that, on each paint, sizes that image to its inner rectangle, lets
 * the subclass draw into it through drawCanvas, and copies it to the screen in one drawImage call.
 */
#include "widgets/DIBCanvas.h"

#include <QPaintEvent>
#include <QPainter>

#include <algorithm>

namespace tessora {

void TDIBCanvas::setSize(const QSize& size, const QColor& background)
{
    if (size == image_.size())
        return;
    image_ = QImage(size.expandedTo(QSize(0, 0)), QImage::Format_RGB32);
    image_.fill(background);
}

void TDIBCanvas::fill(const QColor& color)
{
    image_.fill(color);
}

void TDIBCanvas::fillRect(const QRect& area, const QColor& color)
{
    // Clipping to the image first keeps the row pointers inside the scan lines; an area off the
    // canvas leaves an empty rectangle and so no rows.
    const QRect r = area & image_.rect();
    const QRgb rgb = color.rgb();
    for (int y = r.top(); y <= r.bottom(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(image_.scanLine(y));
        std::fill(line + r.left(), line + r.left() + r.width(), rgb);
    }
}

void TDIBCanvas::fillDotted(const QRect& area, const QColor& color)
{
    const QRect r = area & image_.rect();
    const QRgb rgb = color.rgb();
    for (int y = r.top(); y <= r.bottom(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(image_.scanLine(y));
        // The first column is shifted by the parity of left plus y, so the pattern is fixed to the
        // image: pixel (x, y) is painted exactly when x + y is even.
        for (int x = r.left() + ((r.left() + y) & 1); x <= r.right(); x += 2)
            line[x] = rgb;
    }
}

void TDIBCanvas::copyFrom(const TDIBCanvas& other)
{
    Q_ASSERT(other.size() == size());
    image_ = other.image_;  // implicitly shared; detaches on the next write
}

void TDIBCanvas::drawOn(QPainter& painter, const QPoint& at) const
{
    painter.drawImage(at, image_);
}

TDIBGraphicControl::TDIBGraphicControl(QWidget* parent) : TBevelControl(parent) {}

void TDIBGraphicControl::fitCanvas()
{
    canvas_.setSize(innerRect().size(), color());
}

void TDIBGraphicControl::redrawNow()
{
    if (isVisible())
        repaint(innerRect());
}

void TDIBGraphicControl::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const QRect inner = innerRect();
    // The frame is repainted only when the dirty area reaches past the inside, so the inner-only
    // repaint from redrawNow skips it.
    if (!inner.contains(event->rect()))
        paintFrame(painter);
    if (!inner.isValid())
        return;
    fitCanvas();
    drawCanvas(canvas_);
    canvas_.drawOn(painter, inner.topLeft());
}

}  // namespace tessora
