// The LED text display as a widget: its size rule, the pixels of its cells, scrolling.

#include "widgets/ColorRef.h"
#include "widgets/LEDLabel.h"
#include "WidgetTestSupport.h"

#include <QPainter>
#include <QSignalSpy>

using namespace tessora;
using tessora::test::grabbed;

Q_DECLARE_METATYPE(tessora::TAlignment)
Q_DECLARE_METATYPE(tessora::TLEDFontSize)

namespace {

// kGreen and kDarkGreen must equal the label's default LED and unlit-dot colours (defaults()
// checks this), because the pixel counts in later tests search for exactly these colours.
const QColor kAqua = colorFromRef(16776960);
const QColor kGreen = colorFromRef(65280);
const QColor kDarkGreen = colorFromRef(32768);

// The clock of the main window: bold 11 x 13, aqua, centred, 259 pixels wide.
void makeClock(TLEDLabel& label)
{
    label.setFontSize(TLEDFontSize::fs11x13_bold);
    label.setLedColor(kAqua);
    label.setAlignment(TAlignment::taCenter);
    label.setAutoSize(false);
    // With autoSize off, the fixed width decides the cell count: (259 - 2 * 3) / 11 = 23 cells of
    // the 11-wide bold font, and the height is 2 * 3 + 13 = 19.
    label.setGeometry(4, 0, 259, 19);
}

// The picture glyph `glyph` has in `label`'s font and colours, found from the glyph's place in
// the font layout: row 0 holds 32..94, row 1 (two lines below) 95..157.
QImage expectedCell(const TLEDLabel& label, int glyph)
{
    // The font picture is recoloured the way the label draws it: lit dots in ledColor, unlit dots
    // in inactiveColor or, with drawInactive off, in the background colour, which makes them
    // vanish.
    const QImage font = recolourLedFont(ledFontBitmap(label.fontSize()), label.ledColor(),
                                        label.drawInactive() ? label.inactiveColor() : label.color(),
                                        label.color());
    const QSize cell = ledCellSize(font.size());
    // Valid only for glyph codes 32..157, which is why the data rows use spaces for blank cells.
    // For example, 'A' (65) is row 0, column 33, at (363, 0) for 11 x 13 cells, and 95 is row 1,
    // column 0, at y = 13 + 2 = 15.
    const int row = glyph < 95 ? 0 : 1;
    const int column = glyph - (row == 0 ? 32 : 95);
    return font.copy(QRect(QPoint(column * cell.width(), row * (cell.height() + 2)), cell));
}

QImage shownCell(TLEDLabel& label, int index)
{
    // The cell size comes from the font bitmap, not from the widget's geometry, so it matches
    // expectedCell for any label size.
    const QSize cell = ledCellSize(ledFontBitmap(label.fontSize()).size());
    const int b = label.bevel().width();
    // With ledSpace 1 the pitch equals the cell width, so the cells touch. ledSpace 4 with 11-wide
    // cells gives a pitch of 14, which leaves 3 background columns between cells.
    const int pitch = cell.width() + label.ledSpace() - 1;
    // Cell i starts the bevel width in from both the left and top edges, plus i pitches. For
    // example, clock cell 5 starts at (3 + 5 * 11, 3) = (58, 3).
    return grabbed(label).copy(QRect(QPoint(b + index * pitch, b), cell));
}

void compareCells(TLEDLabel& label, const QByteArray& glyphs)
{
    // The count is checked first so that a wrong number of cells fails here, and not as a
    // confusing mismatch of shifted cells.
    QCOMPARE(label.numChars(), int(glyphs.size()));
    for (int i = 0; i < glyphs.size(); ++i) {
        // The comparison is exact per pixel, so font, colours and position must all agree. The
        // cast keeps codes above 127 positive, so they reach row 1.
        if (shownCell(label, i) != expectedCell(label, static_cast<unsigned char>(glyphs.at(i))))
            QFAIL(qPrintable(QString("cell %1 does not show glyph %2").arg(i).arg(int(uchar(glyphs.at(i))))));
    }
}

}  // namespace

class LedLabelTest : public QObject {
    Q_OBJECT
private slots:
    void defaults();
    void clockConfiguration();
    void cellCountFollowsNumCharsWithFixedWidth();
    void autoSizeFollowsTheCaption();
    void fontChangeResizes();
    void bevelChangeResizes();
    void cellsShowTheirGlyphs_data();
    void cellsShowTheirGlyphs();
    void chineseCaptionShowsBlankCells();
    void unlitDotsVanishWithoutDrawInactive();
    void colourChangesRecolourTheFont();
    void ledSpaceSpreadsTheCells();
    void valuesBelowOneAreIgnored();
    void stepsAcceptOnlyTheCaptionRange();
    void doubleBufferPaintsTheSame();
    void drawBitmapHandlerDrawsInstead();
    void scrollingRunsAndLoops();
    void scrollStartResetsAStepPastTheEnd();
};

void LedLabelTest::defaults()
{
    TLEDLabel label;
    // These defaults are pinned as they stand. A fresh label with no caption is 11 x 13, even
    // though its font is 16 x 20 and it reports 11 cells.
    QCOMPARE(label.size(), QSize(11, 13));
    QCOMPARE(label.numChars(), 11);
    QCOMPARE(label.bevel().borderSpace(), 2);
    QCOMPARE(label.bevel().width(), 3);
    QCOMPARE(label.caption(), QString());
    QCOMPARE(label.fontSize(), TLEDFontSize::fs16x20);
    QCOMPARE(label.ledColor(), kGreen);
    QCOMPARE(label.inactiveColor(), kDarkGreen);
    QVERIFY(label.drawInactive());
    QCOMPARE(label.color(), QColor(Qt::black));
    QCOMPARE(label.ledSpace(), 1);
    QVERIFY(label.autoSize());
    QCOMPARE(label.alignment(), TAlignment::taLeftJustify);
    QCOMPARE(label.scrollSpeed(), 100);
    QCOMPARE(label.startStep(), 0);
    QCOMPARE(label.currentStep(), 0);
    QVERIFY(!label.autoScroll());
    QVERIFY(!label.doubleBuffer());
}

void LedLabelTest::clockConfiguration()
{
    test::ShownHost host;
    TLEDLabel clock(&host);
    // The caption is set before makeClock so that the geometry, not the caption, has to produce
    // the 23 cells.
    clock.setCaption("...");
    makeClock(clock);
    clock.show();
    QCOMPARE(clock.numChars(), 23);
    QCOMPARE(clock.size(), QSize(259, 19));
    // sizeHint reports the fixed geometry, so a layout would keep the clock at 259 x 19.
    QCOMPARE(clock.sizeHint(), QSize(259, 19));
    // The clock text changes every second; the size stays.
    clock.setCaption("2024/01/05 09:03:07 am");
    // This caption is 22 characters in 23 cells. With autoSize off, neither the size nor the cell
    // count follows the caption.
    QCOMPARE(clock.size(), QSize(259, 19));
    QCOMPARE(clock.numChars(), 23);
}

void LedLabelTest::cellCountFollowsNumCharsWithFixedWidth()
{
    TLEDLabel label;
    label.setFontSize(TLEDFontSize::fs11x13_bold);
    label.setAutoSize(false);
    // With autoSize off, setNumChars sizes the widget instead: 6 + 23 * 11 = 259 wide and 6 + 13 =
    // 19 high.
    label.setNumChars(23);
    QCOMPARE(label.numChars(), 23);
    QCOMPARE(label.size(), QSize(259, 19));
    // A negative count is ignored and the previous 23 stays.
    label.setNumChars(-1);
    QCOMPARE(label.numChars(), 23);
}

void LedLabelTest::autoSizeFollowsTheCaption()
{
    TLEDLabel label;
    label.setCaption("ABCD");
    QCOMPARE(label.numChars(), 4);
    // Four 16 x 20 cells plus a 3-pixel frame on each side give 70 x 26.
    QCOMPARE(label.size(), QSize(6 + 16 * 4, 6 + 20));
    // Each Chinese character takes two GBK bytes, so two characters give 4 cells, the same count
    // as "ABCD".
    label.setCaption(QString::fromUtf8("校园"));
    QCOMPARE(label.numChars(), 4);
    label.setCaption("");
    QCOMPARE(label.numChars(), 0);
    // An empty caption leaves only the frame: 6 wide, and still 6 + 20 high.
    QCOMPARE(label.size(), QSize(6, 26));
}

void LedLabelTest::fontChangeResizes()
{
    TLEDLabel label;
    label.setCaption("AB");
    // Two cells give 6 + 2 * 16 = 38 by 26. After the font change they give 6 + 2 * 11 = 28 by 6 +
    // 13 = 19.
    QCOMPARE(label.size(), QSize(38, 26));
    label.setFontSize(TLEDFontSize::fs11x13);
    QCOMPARE(label.size(), QSize(28, 19));
}

void LedLabelTest::bevelChangeResizes()
{
    TLEDLabel label;
    label.setCaption("AB");
    label.bevel().setBorderSpace(0);
    // The expected 34 x 22 means the frame drops to 1 pixel per side once the border space goes
    // from 2 to 0.
    QCOMPARE(label.size(), QSize(2 + 32, 2 + 20));
}

void LedLabelTest::cellsShowTheirGlyphs_data()
{
    QTest::addColumn<TLEDFontSize>("font");
    QTest::addColumn<TAlignment>("alignment");
    QTest::addColumn<int>("numChars");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QByteArray>("glyphs");
    const auto bold = TLEDFontSize::fs11x13_bold;
    // 22 codes fill 23 cells when centred, and the single spare cell goes to the right.
    QTest::newRow("clock: no blank left, one right")
        << bold << TAlignment::taCenter << 23 << "2024/01/05 09:03:07 am" << QByteArray("2024/01/05 09:03:07 am ");
    // 17 codes in 6 cells leave 11 too many. 5 are skipped on the left (half, rounded down), so
    // codes 5..10 show "ra bro".
    QTest::newRow("long caption centred shows its middle")
        << TLEDFontSize::fs11x13 << TAlignment::taCenter << 6 << "Tessora broadcast" << QByteArray("ra bro");
    QTest::newRow("long caption right-justified shows its tail")
        << TLEDFontSize::fs16x20 << TAlignment::taRightJustify << 6 << "Tessora broadcast" << QByteArray("adcast");
    QTest::newRow("short caption right-justified")
        << bold << TAlignment::taRightJustify << 5 << "am" << QByteArray("   am");
    // These glyph codes are the substitutions listed in LedTextTest::glyphSubstitution; for
    // example, ± (177) shows glyph 150 (0x96). Plain 'x' keeps its own code.
    QTest::newRow("umlauts, sharp s and plus-minus take their glyphs")
        << TLEDFontSize::fs11x13 << TAlignment::taLeftJustify << 6 << QString::fromUtf8("ÄöÜß±x")
        << QByteArray("\x87\x8C\x89\x95\x96x");
    // é and the tab have no glyph, so their cells show the space glyph.
    QTest::newRow("codes without a glyph are blank")
        << TLEDFontSize::fs11x13 << TAlignment::taLeftJustify << 3 << QString::fromUtf8("é\tA") << QByteArray("  A");
}

void LedLabelTest::cellsShowTheirGlyphs()
{
    QFETCH(TLEDFontSize, font);
    QFETCH(TAlignment, alignment);
    QFETCH(int, numChars);
    QFETCH(QString, caption);
    QFETCH(QByteArray, glyphs);
    test::ShownHost host;
    TLEDLabel label(&host);
    label.setFontSize(font);
    label.setLedColor(kAqua);
    label.setAlignment(alignment);
    label.setAutoSize(false);
    // numChars is set after autoSize is turned off, so the caption that follows cannot change the
    // cell count.
    label.setNumChars(numChars);
    label.setCaption(caption);
    label.show();
    compareCells(label, glyphs);
}

void LedLabelTest::chineseCaptionShowsBlankCells()
{
    test::ShownHost host;
    TLEDLabel label(&host);
    // 丂 (GBK 81 40) has bytes that would have glyphs of their own.
    label.setCaption(QString::fromUtf8("校园广播丂"));
    label.show();
    // Five characters of two GBK bytes each give 10 cells.
    QCOMPARE(label.numChars(), 10);
    const QImage blank = expectedCell(label, ' ');
    for (int i = 0; i < 10; ++i)
        QCOMPARE(shownCell(label, i), blank);
    // No pixel anywhere is lit, so no byte of a GBK pair is drawn as a glyph of its own.
    QCOMPARE(test::countPixels(grabbed(label), label.ledColor()), 0);
}

void LedLabelTest::unlitDotsVanishWithoutDrawInactive()
{
    test::ShownHost host;
    TLEDLabel label(&host);
    label.setCaption("8 8");
    label.show();
    // "8 8" has both lit and unlit dots in its 8s, so both colours are present before the switch.
    const int litPixels = test::countPixels(grabbed(label), kGreen);
    QVERIFY(test::countPixels(grabbed(label), kDarkGreen) > 0);
    // Without drawInactive, unlit dots take the background colour; the dark green disappears while
    // the lit dots stay untouched.
    label.setDrawInactive(false);
    QCOMPARE(test::countPixels(grabbed(label), kDarkGreen), 0);
    QCOMPARE(test::countPixels(grabbed(label), kGreen), litPixels);
}

void LedLabelTest::colourChangesRecolourTheFont()
{
    test::ShownHost host;
    TLEDLabel label(&host);
    label.setCaption("8");
    label.show();
    const QImage before = grabbed(label);
    const int lit = test::countPixels(before, kGreen);
    const int unlit = test::countPixels(before, kDarkGreen);
    const int background = test::countPixels(before, Qt::black);
    label.setLedColor(Qt::red);
    label.setInactiveColor(Qt::blue);
    const QColor newBackground(1, 2, 3);
    label.setColor(newBackground);
    const QImage after = grabbed(label);
    // Lit and unlit dots are recoloured one for one, so their counts carry over unchanged.
    QCOMPARE(test::countPixels(after, Qt::red), lit);
    QCOMPARE(test::countPixels(after, Qt::blue), unlit);
    // The border space keeps its own black; the background of the cells follows Color.
    const int newBackgroundPixels = test::countPixels(after, newBackground);
    QVERIFY(newBackgroundPixels > 0);
    // The black that is lost is exactly the cell background now drawn in (1, 2, 3); the black that
    // remains is the frame.
    QCOMPARE(test::countPixels(after, Qt::black), background - newBackgroundPixels);
}

void LedLabelTest::ledSpaceSpreadsTheCells()
{
    test::ShownHost host;
    TLEDLabel label(&host);
    label.setFontSize(TLEDFontSize::fs11x13);
    label.setColor(QColor(9, 9, 9));
    label.setCaption("ABC");
    label.setLedSpace(4);
    label.show();
    // Each cell adds 11 + 3, and the trailing gap is removed: 6 + 42 - 3 = 45 wide.
    QCOMPARE(label.size(), QSize(6 + (11 + 3) * 3 - 3, 19));
    compareCells(label, "ABC");
    // Between the cells lies the background.
    const QImage image = grabbed(label);
    // Columns 14..16 lie between cell 0 (x 3..13) and cell 1 (from x 17), and row 8 lies inside
    // the cell height.
    for (int x = 3 + 11; x < 3 + 14; ++x)
        QCOMPARE(QColor(image.pixel(x, 8)), QColor(9, 9, 9));
}

void LedLabelTest::valuesBelowOneAreIgnored()
{
    TLEDLabel label;
    label.setLedSpace(3);
    label.setLedSpace(0);
    // Zero and negative spacings keep the last accepted value, here 3.
    QCOMPARE(label.ledSpace(), 3);
    label.setLedSpace(-2);
    QCOMPARE(label.ledSpace(), 3);
    // A scroll interval of 0 would step as fast as the event loop turns.
    label.setScrollSpeed(40);
    label.setScrollSpeed(0);
    QCOMPARE(label.scrollSpeed(), 40);
}

void LedLabelTest::stepsAcceptOnlyTheCaptionRange()
{
    TLEDLabel label;
    label.setCaption("ABCDE");
    // With 5 codes, the accepted steps are 0..5, so 6 and -1 both leave the step at 0.
    label.setCurrentStep(6);
    QCOMPARE(label.currentStep(), 0);
    label.setCurrentStep(-1);
    QCOMPARE(label.currentStep(), 0);
    label.setCurrentStep(5);
    QCOMPARE(label.currentStep(), 5);
    label.setStartStep(2);
    QCOMPARE(label.startStep(), 2);
    // Setting the start step also moves the current step to it.
    QCOMPARE(label.currentStep(), 2);
    label.setStartStep(9);
    QCOMPARE(label.startStep(), 2);
    // autoSize gives 5 cells; shown left-justified from step 2, they hold "CDE" and two blanks.
    QCOMPARE(label.shownCodes(), QByteArray("CDE  "));
}

void LedLabelTest::doubleBufferPaintsTheSame()
{
    test::ShownHost host;
    TLEDLabel label(&host);
    label.setCaption("09:03 am");
    label.show();
    const QImage direct = grabbed(label);
    label.setDoubleBuffer(true);
    // Double buffering changes only the way of painting, not a single pixel of the result.
    QCOMPARE(grabbed(label), direct);
}

void LedLabelTest::drawBitmapHandlerDrawsInstead()
{
    test::ShownHost host;
    TLEDLabel label(&host);
    label.setCaption("AB");
    label.show();
    QSize bitmapSize;
    QRect where;
    // The handler gets the sender, the painter, the composed cell bitmap and its target rect. Here
    // it paints over the rect instead of drawing the bitmap.
    label.setOnDrawBitmap([&](TLEDLabel& sender, QPainter& painter, const QImage& bitmap, const QRect& rect) {
        QCOMPARE(&sender, &label);
        bitmapSize = bitmap.size();
        where = rect;
        painter.fillRect(rect, Qt::magenta);
    });
    // Without double buffering the handler is not asked.
    QCOMPARE(test::countPixels(grabbed(label), Qt::magenta), 0);
    // With double buffering, the handler receives the whole inner rect and a bitmap of exactly
    // that size. Because every inner pixel ends up magenta, the bitmap is not drawn as well.
    label.setDoubleBuffer(true);
    const QImage image = grabbed(label);
    QCOMPARE(where, label.innerRect());
    QCOMPARE(bitmapSize, label.innerRect().size());
    QCOMPARE(test::countPixels(image, Qt::magenta), where.width() * where.height());
}

void LedLabelTest::scrollingRunsAndLoops()
{
    TLEDLabel label;
    label.setCaption("ABC");
    label.setAlignment(TAlignment::taRightJustify);
    label.setScrollSpeed(5);
    // The spies are attached before setAutoScroll, because onBegin is emitted within that call, as
    // the count of 1 right after it shows.
    QSignalSpy begins(&label, &TLEDLabel::onBegin);
    QSignalSpy steps(&label, &TLEDLabel::onStep);
    QSignalSpy ends(&label, &TLEDLabel::onEnd);
    QList<int> stepsSeen;
    // The current step is read at each emission, so the list records the step reached by each
    // advance.
    connect(&label, &TLEDLabel::onStep, [&] { stepsSeen << label.currentStep(); });
    int stepAtEnd = -1;
    connect(&label, &TLEDLabel::onEnd, [&] {
        // Only the first end is recorded, since the scroll loops and ends again.
        if (stepAtEnd < 0)
            stepAtEnd = label.currentStep();
    });
    // Starting the scroll emits onBegin at once and switches the alignment to left-justified.
    label.setAutoScroll(true);
    QCOMPARE(begins.count(), 1);
    QCOMPARE(label.alignment(), TAlignment::taLeftJustify);
    // At 5 ms per step, the end comes after a few steps; the 10 s limit is only an upper bound.
    QVERIFY(ends.wait(10000));
    // 0 -> 1 -> 2 step, 3 is the end and goes back to the start.
    QCOMPARE(stepsSeen.mid(0, 2), (QList<int>{1, 2}));
    // When onEnd fires, the step is already back at the start step 0.
    QCOMPARE(stepAtEnd, 0);
    label.setAutoScroll(false);
    // After stopping, the combined count of step and end signals must stay fixed over 60 ms, which
    // is twelve 5 ms intervals.
    const int stepsSoFar = steps.count() + ends.count();
    QTest::qWait(60);
    QCOMPARE(steps.count() + ends.count(), stepsSoFar);
    // Looping back to the start does not emit onBegin again.
    QCOMPARE(begins.count(), 1);
}

void LedLabelTest::scrollStartResetsAStepPastTheEnd()
{
    TLEDLabel label;
    label.setCaption("ABCDEF");
    // Step 5 is valid for six codes but lies past the end of "AB". Starting the scroll must put it
    // back at the start step 0.
    label.setCurrentStep(5);
    label.setCaption("AB");
    label.setAutoScroll(true);
    QCOMPARE(label.currentStep(), 0);
    label.setAutoScroll(false);
}

QTEST_MAIN(LedLabelTest)
#include "LedLabelTest.moc"
