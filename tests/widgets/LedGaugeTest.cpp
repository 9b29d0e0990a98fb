// The LED level gauge: its geometry in numbers, its pixels, and when it redraws.

#include "widgets/ColorRef.h"
#include "widgets/LEDGauge.h"
#include "WidgetTestSupport.h"

#include <QPainter>

using namespace tessora;
using tessora::test::grabbed;

namespace {

// Each colour comes from colorFromRef and is named by its constant. The defaults test ties them to
// the gauge's default bar and inactive colours.
const QColor kAqua = colorFromRef(16776960);
const QColor kRed = colorFromRef(255);
const QColor kTeal = colorFromRef(8421376);
const QColor kMaroon = colorFromRef(128);

// A channel panel's gauge: 167 x 13 with every property at its default.
void makeChannelGauge(TLEDGauge& gauge)
{
    // The default one-pixel bevel leaves an inner area of 165 x 11.
    gauge.setGeometry(9, 56, 167, 13);
}

// The colour in the middle of spot `spot` (from 1 at the filling end).
QColor spotColour(TLEDGauge& gauge, const QImage& image, int spot)
{
    // spotRect is given relative to the inner area, so it is moved by the inner rect's top-left
    // before sampling the grabbed widget image.
    const QRect area = gauge.layout()
                           .spotRect(spot, gauge.innerRect().size(), gauge.kind(), gauge.direction())
                           .translated(gauge.innerRect().topLeft());
    return image.pixelColor(area.center());
}

}  // namespace

class LedGaugeTest : public QObject {
    Q_OBJECT
private slots:
    void layout_data();
    void layout();
    void channelGaugeGeometry();
    void litCountAndZones_data();
    void litCountAndZones();
    void defaults();
    void clamps();
    void narrowGaugeKeepsOneSpot();
    void boundsKeepRoomForTheFrame();
    void switchingKindTurnsTheGauge();
    void channelGaugePixels_data();
    void channelGaugePixels();
    void spotsLieWhereTheLayoutSays();
    void directionAndOrientationChooseTheFillingEnd();
    void dotedSpots();
    void progressRedrawsAtOnceOnlyWhenChanged();
    void progressIsNotDrawnWhileHidden();
    void drawBarHandlerDrawsInstead();
};

// The rows fit spotCount = (length + space) / (width + space), margin = leftover / 2, and limits =
// spotCount × point / 100, all truncated. For the channel gauge, 166 / 2 = 83 spots, 83 × 2 − 1 =
// 165 used, margin 0, 83 × 50 / 100 = 41 and 83 × 85 / 100 = 70.
void LedGaugeTest::layout_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("spotWidth");
    QTest::addColumn<int>("spotSpace");
    QTest::addColumn<int>("spots");
    QTest::addColumn<int>("margin");
    QTest::addColumn<int>("t1");
    QTest::addColumn<int>("t2");
    QTest::newRow("channel gauge") << 165 << 1 << 1 << 83 << 0 << 41 << 70;
    QTest::newRow("200 x 17 default") << 198 << 1 << 1 << 99 << 0 << 49 << 84;
    // 11 / 3 = 3 spots use 3 × 3 − 1 = 8 of 10 pixels. The 2 left over are split as a margin of 1
    // on each side.
    QTest::newRow("centred with a margin") << 10 << 2 << 1 << 3 << 1 << 1 << 2;
    QTest::newRow("no gaps") << 30 << 3 << 0 << 10 << 0 << 5 << 8;
    // A single spot still fits even with a space of 10, and both zone limits truncate to 0.
    QTest::newRow("one pixel") << 1 << 1 << 10 << 1 << 0 << 0 << 0;
}

void LedGaugeTest::layout()
{
    QFETCH(int, length);
    QFETCH(int, spotWidth);
    QFETCH(int, spotSpace);
    QFETCH(int, spots);
    QFETCH(int, margin);
    QFETCH(int, t1);
    QFETCH(int, t2);
    const TGaugeLayout layout = TGaugeLayout::compute(length, spotWidth, spotSpace, 50, 85);
    QCOMPARE(layout.spotCount, spots);
    QCOMPARE(layout.margin, margin);
    QCOMPARE(layout.zone1Limit, t1);
    QCOMPARE(layout.zone2Limit, t2);
}

void LedGaugeTest::channelGaugeGeometry()
{
    TLEDGauge gauge;
    makeChannelGauge(gauge);
    QCOMPARE(gauge.bevel().width(), 1);
    QCOMPARE(gauge.innerRect(), QRect(1, 1, 165, 11));
    QCOMPARE(gauge.layout().length, 165);
    QCOMPARE(gauge.layout().spotCount, 83);
    QCOMPARE(gauge.layout().margin, 0);
    QCOMPARE(gauge.layout().zone1Limit, 41);
    QCOMPARE(gauge.layout().zone2Limit, 70);
}

void LedGaugeTest::litCountAndZones_data()
{
    QTest::addColumn<int>("progress");
    QTest::addColumn<int>("lit");
    // The lit count is 83 × progress / 100, truncated: 50 gives 41 and 1 gives 0. Values outside 0
    // to 100 are clamped first.
    QTest::newRow("100 lights all") << 100 << 83;
    QTest::newRow("50 lights 41") << 50 << 41;
    QTest::newRow("1 lights none") << 1 << 0;
    QTest::newRow("0") << 0 << 0;
    QTest::newRow("150 shows 100") << 150 << 83;
    QTest::newRow("-5 shows 0") << -5 << 0;
}

void LedGaugeTest::litCountAndZones()
{
    QFETCH(int, progress);
    QFETCH(int, lit);
    TLEDGauge gauge;
    makeChannelGauge(gauge);
    gauge.setProgress(progress);
    QCOMPARE(gauge.progress(), std::clamp(progress, 0, 100));
    QCOMPARE(gauge.litCount(), lit);
    const TGaugeLayout& layout = gauge.layout();
    // A spot up to zone1Limit (41) is in zone 1, up to zone2Limit (70) in zone 2, and anything
    // above in zone 3.
    QCOMPARE(layout.zoneOf(41), 1);
    QCOMPARE(layout.zoneOf(42), 2);
    QCOMPARE(layout.zoneOf(70), 2);
    QCOMPARE(layout.zoneOf(71), 3);
}

void LedGaugeTest::defaults()
{
    TLEDGauge gauge;
    QCOMPARE(gauge.size(), QSize(200, 17));
    QCOMPARE(gauge.kind(), TLEDGaugeKind::gkHorizontal);
    QCOMPARE(gauge.direction(), TLEDGaugeDirection::dirNormal);
    QCOMPARE(gauge.spotWidth(), 1);
    QCOMPARE(gauge.spotSpace(), 1);
    QCOMPARE(gauge.bar1Color(), kAqua);
    QCOMPARE(gauge.bar2Color(), kAqua);
    QCOMPARE(gauge.bar3Color(), kRed);
    QCOMPARE(gauge.inactive1Color(), kTeal);
    QCOMPARE(gauge.inactive2Color(), kTeal);
    QCOMPARE(gauge.inactive3Color(), kMaroon);
    QVERIFY(!gauge.activeDoted());
    QVERIFY(!gauge.inactiveDoted());
    QCOMPARE(gauge.point1(), 50);
    QCOMPARE(gauge.point2(), 85);
    QCOMPARE(gauge.progress(), 0);
    QCOMPARE(gauge.color(), QColor(Qt::black));
}

void LedGaugeTest::clamps()
{
    // The default 200 x 17 size leaves 198 pixels along the bar.
    TLEDGauge gauge;  // inner length 198
    gauge.setSpotSpace(20);
    QCOMPARE(gauge.spotSpace(), 10);
    gauge.setSpotSpace(-3);
    QCOMPARE(gauge.spotSpace(), 0);
    gauge.setSpotWidth(0);
    QCOMPARE(gauge.spotWidth(), 1);
    gauge.setSpotWidth(500);
    // The largest spot width is a third of the inner length: 198 / 3 = 66.
    QCOMPARE(gauge.spotWidth(), 66);
    gauge.setPoint1(0);
    QCOMPARE(gauge.point1(), 1);
    gauge.setPoint2(101);
    QCOMPARE(gauge.point2(), 100);
    // A shorter bar brings a spot width it cannot hold back into range.
    gauge.resize(32, 17);
    // After the resize the inner length is 30, so the cap drops to 30 / 3 = 10 and the stored
    // width is cut down to it.
    QCOMPARE(gauge.spotWidth(), 10);
}

void LedGaugeTest::narrowGaugeKeepsOneSpot()
{
    test::ShownHost host;
    TLEDGauge gauge(&host);
    gauge.setSpotWidth(10);
    gauge.setSpotSpace(10);
    gauge.show();
    // 5 minus two bevel pixels leaves 3, less than one 10-pixel spot, yet one spot is kept.
    gauge.resize(5, 17);
    QCOMPARE(gauge.layout().length, 3);
    QCOMPARE(gauge.layout().spotCount, 1);
    gauge.setProgress(100);
    QCOMPARE(gauge.litCount(), 1);
    const QImage image = grabbed(gauge);
    // With one spot, both zone limits truncate to 0 (1 × 50 / 100 and 1 × 85 / 100). The only spot
    // is therefore in zone 3 and shows the red bar-3 colour when lit.
    QCOMPARE(image.pixelColor(gauge.innerRect().center()), kRed);
}

void LedGaugeTest::boundsKeepRoomForTheFrame()
{
    test::ShownHost host;
    TLEDGauge gauge(&host);
    gauge.show();
    gauge.resize(1, 1);
    // The gauge will not go below 4 x 2 with the default frame. Setting a border space of 3 widens
    // the frame on each side, so the minimum grows by 6 both ways.
    QCOMPARE(gauge.size(), QSize(4, 2));
    QCOMPARE(gauge.layout().spotCount, 1);
    gauge.bevel().setBorderSpace(3);
    QCOMPARE(gauge.size(), QSize(10, 8));
}

void LedGaugeTest::switchingKindTurnsTheGauge()
{
    TLEDGauge gauge;
    gauge.setKind(TLEDGaugeKind::gkVertical);
    // Switching kind swaps width and height when the current shape does not suit the new
    // orientation.
    QCOMPARE(gauge.size(), QSize(17, 200));
    QCOMPARE(gauge.layout().length, 198);
    QCOMPARE(gauge.layout().spotCount, 99);
    gauge.setKind(TLEDGaugeKind::gkHorizontal);
    QCOMPARE(gauge.size(), QSize(200, 17));
    // A shape that already fits the new orientation stays.
    gauge.resize(40, 60);
    gauge.setKind(TLEDGaugeKind::gkVertical);
    // 40 x 60 is already taller than wide, so switching to vertical keeps it.
    QCOMPARE(gauge.size(), QSize(40, 60));
}

void LedGaugeTest::channelGaugePixels_data()
{
    QTest::addColumn<int>("progress");
    QTest::addColumn<int>("lit");
    QTest::newRow("100") << 100 << 83;
    QTest::newRow("50") << 50 << 41;
    QTest::newRow("1") << 1 << 0;
}

void LedGaugeTest::channelGaugePixels()
{
    QFETCH(int, progress);
    QFETCH(int, lit);
    test::ShownHost host;
    TLEDGauge gauge(&host);
    makeChannelGauge(gauge);
    gauge.show();
    gauge.setProgress(progress);
    const QImage image = grabbed(gauge);
    // Along the middle line: spot, gap, spot, ... from the left edge of the inside.
    const int y = 6;
    int litSeen = 0;
    for (int spot = 1; spot <= 83; ++spot) {
        // The inner area starts at x = 1 and spots repeat every 2 pixels (1 spot + 1 gap).
        const int x = 1 + (spot - 1) * 2;
        const bool isLit = spot <= lit;
        // Zones 1 and 2 share the default aqua and teal, so only the zone-3 boundary at spot 70
        // changes the expected colour.
        const QColor expected = spot <= 70 ? (isLit ? kAqua : kTeal) : (isLit ? kRed : kMaroon);
        QCOMPARE(image.pixelColor(x, y), expected);
        litSeen += isLit;
        if (spot < 83)
            QCOMPARE(image.pixelColor(x + 1, y), QColor(Qt::black));
    }
    QCOMPARE(litSeen, lit);
    // Each spot spans the whole inner height.
    for (int row = 1; row <= 11; ++row)
        QCOMPARE(image.pixelColor(1, row), lit > 0 ? kAqua : kTeal);
}

void LedGaugeTest::spotsLieWhereTheLayoutSays()
{
    test::ShownHost host;
    TLEDGauge gauge(&host);
    // (50 + 2) / 7 = 7 spots use 7 × 7 − 2 = 47 pixels. The 3 left over give a margin of 1, so
    // spot 1 covers x = 2 to 6, the gap is x = 7 and 8, and spot 2 starts at x = 9.
    gauge.setGeometry(0, 0, 52, 10);  // inner 50: 7 spots of 5 with 2 between, margin 1
    gauge.setSpotWidth(5);
    gauge.setSpotSpace(2);
    gauge.setBar1Color(Qt::green);
    gauge.show();
    QCOMPARE(gauge.layout().spotCount, 7);
    QCOMPARE(gauge.layout().margin, 1);
    gauge.setProgress(100);
    const QImage image = grabbed(gauge);
    QCOMPARE(image.pixelColor(1, 5), QColor(Qt::black));  // margin
    for (int x = 2; x < 7; ++x)
        QCOMPARE(image.pixelColor(x, 5), QColor(Qt::green));
    QCOMPARE(image.pixelColor(7, 5), QColor(Qt::black));
    QCOMPARE(image.pixelColor(8, 5), QColor(Qt::black));
    QCOMPARE(image.pixelColor(9, 5), QColor(Qt::green));
}

void LedGaugeTest::directionAndOrientationChooseTheFillingEnd()
{
    test::ShownHost host;
    struct Case {
        TLEDGaugeKind kind;
        TLEDGaugeDirection direction;
        QPoint litPixel;    // next to the filling end
        QPoint unlitPixel;  // at the far end
    };
    // 167 x 13 horizontal or 13 x 167 vertical, half full: spot 1 at the filling end is lit.
    const Case cases[] = {
        {TLEDGaugeKind::gkHorizontal, TLEDGaugeDirection::dirNormal, {1, 6}, {165, 6}},
        {TLEDGaugeKind::gkHorizontal, TLEDGaugeDirection::dirReversed, {165, 6}, {1, 6}},
        {TLEDGaugeKind::gkVertical, TLEDGaugeDirection::dirNormal, {6, 165}, {6, 1}},
        {TLEDGaugeKind::gkVertical, TLEDGaugeDirection::dirReversed, {6, 1}, {6, 165}},
    };
    for (const Case& c : cases) {
        TLEDGauge gauge(&host);
        makeChannelGauge(gauge);
        // The 167 x 13 shape does not suit a vertical gauge, so setKind turns it to 13 x 167,
        // which the vertical pixel positions assume.
        gauge.setKind(c.kind);
        gauge.setDirection(c.direction);
        gauge.setProgress(50);
        gauge.show();
        const QImage image = grabbed(gauge);
        QCOMPARE(image.pixelColor(c.litPixel), kAqua);
        QCOMPARE(image.pixelColor(c.unlitPixel), kMaroon);
        QCOMPARE(spotColour(gauge, image, 41), kAqua);
        QCOMPARE(spotColour(gauge, image, 42), kTeal);
    }
}

void LedGaugeTest::dotedSpots()
{
    test::ShownHost host;
    TLEDGauge gauge(&host);
    gauge.setGeometry(0, 0, 102, 12);
    gauge.setSpotWidth(6);
    gauge.setActiveDoted(true);
    gauge.setInactiveDoted(true);
    gauge.setProgress(50);
    gauge.show();
    const QImage image = grabbed(gauge);
    const QRect inner = gauge.innerRect();
    for (int spot : {1, gauge.layout().spotCount}) {
        const QRect area = gauge.layout().spotRect(spot, inner.size(), gauge.kind(), gauge.direction())
                               .translated(inner.topLeft());
        const QColor dot = spot == 1 ? kAqua : kMaroon;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x) {
                // Dotted spots form a checkerboard measured from the inner top-left. Pixels with
                // an even x + y show the spot colour and the rest stay black, for lit (aqua) and
                // unlit zone-3 (maroon) spots alike.
                const bool onDot = ((x - inner.left()) + (y - inner.top())) % 2 == 0;
                QCOMPARE(image.pixelColor(x, y), onDot ? dot : QColor(Qt::black));
            }
        }
    }
}

void LedGaugeTest::progressRedrawsAtOnceOnlyWhenChanged()
{
    test::ShownHost host;
    TLEDGauge gauge(&host);
    makeChannelGauge(gauge);
    gauge.show();
    // Any paint from showing the gauge is handled first, and the counter is reset after the
    // handler is installed. Only draws caused by setProgress are counted.
    QCoreApplication::processEvents();
    int draws = 0;
    int litDrawn = -1;
    gauge.setOnDrawBar([&](TLEDGauge&, TDIBCanvas&, int lit, const QRect&) {
        ++draws;
        litDrawn = lit;
    });
    QCoreApplication::processEvents();
    draws = 0;
    gauge.setProgress(50);
    // The draw happens inside setProgress itself, not from a later paint event.
    QCOMPARE(draws, 1);  // before any event is handled
    QCOMPARE(litDrawn, 41);
    gauge.setProgress(50);
    gauge.setProgress(50);
    QCOMPARE(draws, 1);
    gauge.setProgress(100);
    // 150 is clamped to 100, the same as before, so it causes no draw.
    gauge.setProgress(150);  // still 100
    QCOMPARE(draws, 2);
    QCOMPARE(litDrawn, 83);
}

void LedGaugeTest::progressIsNotDrawnWhileHidden()
{
    test::ShownHost host;
    TLEDGauge gauge(&host);
    makeChannelGauge(gauge);
    int draws = 0;
    gauge.setOnDrawBar([&](TLEDGauge&, TDIBCanvas&, int, const QRect&) { ++draws; });
    gauge.setProgress(70);
    // While the gauge is hidden no draw happens, but the lit count is still worked out: 83 × 70 /
    // 100 = 58.
    QCOMPARE(draws, 0);
    QCOMPARE(gauge.litCount(), 58);
    // Shown later, the gauge draws the value it has by then.
    gauge.setOnDrawBar({});
    gauge.show();
    const QImage image = grabbed(gauge);
    QCOMPARE(spotColour(gauge, image, 58), kAqua);
    QCOMPARE(spotColour(gauge, image, 59), kTeal);
}

void LedGaugeTest::drawBarHandlerDrawsInstead()
{
    test::ShownHost host;
    TLEDGauge gauge(&host);
    makeChannelGauge(gauge);
    gauge.setProgress(30);
    gauge.show();
    QSize canvasSize;
    QRect where;
    // The handler replaces the spot painting. It gets a canvas the size of the inner area and the
    // inner rect, and here fills the first lit columns with yellow.
    gauge.setOnDrawBar([&](TLEDGauge& sender, TDIBCanvas& canvas, int lit, const QRect& rect) {
        QCOMPARE(&sender, &gauge);
        canvasSize = canvas.size();
        where = rect;
        canvas.fill(Qt::black);
        canvas.fillRect(QRect(0, 0, lit, canvas.size().height()), Qt::yellow);
    });
    const QImage image = grabbed(gauge);
    QCOMPARE(canvasSize, QSize(165, 11));
    QCOMPARE(where, gauge.innerRect());
    // Progress 30 lights 83 × 30 / 100 = 24 spots, drawn as 24 yellow columns, each 11 pixels
    // tall. No teal pixels means the gauge painted no spots of its own.
    QCOMPARE(test::countPixels(image, Qt::yellow), gauge.litCount() * 11);
    QCOMPARE(test::countPixels(image, kTeal), 0);
}

QTEST_MAIN(LedGaugeTest)
#include "LedGaugeTest.moc"
