// The font bitmaps compiled into the widgets, and their recolouring.

#include "widgets/LEDFont.h"

#include <QSet>
#include <QTest>

using namespace tessora;

// Needed so the font enum can be a QTest data column.
Q_DECLARE_METATYPE(tessora::TLEDFontSize)

namespace {

// The font bitmaps hold only these three colours: black background, white lit dots and silver
// unlit dots.
const QRgb kBlack = qRgb(0, 0, 0);
const QRgb kWhite = qRgb(255, 255, 255);
const QRgb kSilver = qRgb(0xC0, 0xC0, 0xC0);

// QRect's right() and bottom() are inclusive, so the loops visit every pixel of the area, edges
// included.
QSet<QRgb> coloursIn(const QImage& image, const QRect& area)
{
    QSet<QRgb> colours;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            colours.insert(image.pixel(x, y));
    return colours;
}

}  // namespace

class LedFontTest : public QObject {
    Q_OBJECT
private slots:
    void bitmaps_data();
    void bitmaps();
    void recolouring();
};

// Each bitmap is two rows of 63 cells with a 2-pixel black line between them. For example, 693 /
// 11 = 63 and 28 = 13 + 2 + 13. The bold bitmap is one column wider, at 694, and must still give
// 11 x 13 cells.
void LedFontTest::bitmaps_data()
{
    QTest::addColumn<TLEDFontSize>("font");
    QTest::addColumn<QString>("resource");
    QTest::addColumn<QSize>("bitmapSize");
    QTest::addColumn<QSize>("cell");
    QTest::newRow("11x13") << TLEDFontSize::fs11x13 << "FONT_11X13" << QSize(693, 28) << QSize(11, 13);
    QTest::newRow("11x13 bold") << TLEDFontSize::fs11x13_bold << "FONT_11X13_BOLD" << QSize(694, 28)
                                << QSize(11, 13);
    QTest::newRow("16x20") << TLEDFontSize::fs16x20 << "FONT_16X20" << QSize(1008, 42) << QSize(16, 20);
}

void LedFontTest::bitmaps()
{
    QFETCH(TLEDFontSize, font);
    QFETCH(QString, resource);
    QFETCH(QSize, bitmapSize);
    QFETCH(QSize, cell);
    QCOMPARE(ledFontResourceName(font), resource);
    const QImage bitmap = ledFontBitmap(font);
    QCOMPARE(bitmap.size(), bitmapSize);
    QCOMPARE(ledCellSize(bitmap.size()), cell);
    QCOMPARE(coloursIn(bitmap, bitmap.rect()), (QSet<QRgb>{kBlack, kWhite, kSilver}));
    // The lines between the rows are background.
    QCOMPARE(coloursIn(bitmap, QRect(0, cell.height(), bitmapSize.width(), 2)), QSet<QRgb>{kBlack});
    // The space lights nothing but shows unlit dots; every glyph from 33 on lights something,
    // and the full block has no unlit dot.
    const QSet<QRgb> space = coloursIn(bitmap, ledCellRect(' ', cell));
    QVERIFY(!space.contains(kWhite));
    QVERIFY(space.contains(kSilver));
    // Two rows of 63 cells make 126 glyphs, codes 32 to 157, so this loop covers every glyph after
    // the space.
    for (int code = 33; code <= 157; ++code)
        QVERIFY2(coloursIn(bitmap, ledCellRect(code, cell)).contains(kWhite), qPrintable(QString::number(code)));
    // Code 127 is the full block, with every dot lit.
    QVERIFY(!coloursIn(bitmap, ledCellRect(127, cell)).contains(kSilver));
}

void LedFontTest::recolouring()
{
    const QImage bitmap = ledFontBitmap(TLEDFontSize::fs11x13);
    const QColor lit(1, 2, 3), unlit(4, 5, 6), background(7, 8, 9);
    // Every pixel is expected to map white to lit, silver to unlit, and anything else to
    // background. QFAIL stops at the first wrong pixel instead of reporting thousands.
    const QImage recoloured = recolourLedFont(bitmap, lit, unlit, background);
    QCOMPARE(recoloured.size(), bitmap.size());
    for (int y = 0; y < bitmap.height(); ++y) {
        for (int x = 0; x < bitmap.width(); ++x) {
            const QRgb before = bitmap.pixel(x, y);
            const QRgb expected = before == kWhite ? lit.rgb() : before == kSilver ? unlit.rgb() : background.rgb();
            if (recoloured.pixel(x, y) != expected)
                QFAIL(qPrintable(QString("pixel %1,%2").arg(x).arg(y)));
        }
    }
}

// Only QImage work is done here, so no widget application object is needed.
QTEST_GUILESS_MAIN(LedFontTest)
#include "LedFontTest.moc"
