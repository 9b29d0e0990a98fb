// The caption-to-cells rules of the LED text display, without a widget.

#include "widgets/LEDFont.h"
#include "widgets/LEDText.h"

#include <QTest>

using namespace tessora;

Q_DECLARE_METATYPE(tessora::TAlignment)

class LedTextTest : public QObject {
    Q_OBJECT
private slots:
    void codesFromCaption_data();
    void codesFromCaption();
    void window_data();
    void window();
    void sizeArithmetic_data();
    void sizeArithmetic();
    void glyphSubstitution_data();
    void glyphSubstitution();
    void cellPlacement_data();
    void cellPlacement();
};

void LedTextTest::codesFromCaption_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QByteArray>("codes");
    // Plain ASCII keeps its codes unchanged.
    QTest::newRow("ascii") << "09:03 am" << QByteArray("09:03 am");
    // Characters below 256 become their single Latin-1 byte, not UTF-8: ü is FC, ß is DF and ± is
    // B1.
    QTest::newRow("latin-1 keeps its codes") << QString::fromUtf8("Grüß ±")
                                             << QByteArray("Gr\xFC\xDF \xB1");
    // 校 is D0 A3 and 园 D4 B0 in GBK: two blank cells each.
    QTest::newRow("chinese: a blank per gbk byte") << QString::fromUtf8("校园A") << QByteArray("\0\0\0\0A", 5);
    // 丂 is 81 40: as bytes they would show a glyph and "@".
    QTest::newRow("gbk bytes with glyph codes stay blank") << QString::fromUtf8("丂") << QByteArray(2, '\0');
    // € is a single GBK byte, so it takes one blank cell, not two.
    QTest::newRow("one-byte gbk character") << QString::fromUtf8("€") << QByteArray(1, '\0');
    // A character with no GBK encoding takes one blank cell, even though the emoji is two UTF-16
    // units in QString.
    QTest::newRow("outside gbk is one cell") << QString::fromUtf8("a😀b") << QByteArray("a\0b", 3);
    QTest::newRow("empty") << QString() << QByteArray();
}

void LedTextTest::codesFromCaption()
{
    QFETCH(QString, caption);
    QFETCH(QByteArray, codes);
    // Each blank cell is a zero byte in the codes.
    QCOMPARE(ledCodes(caption), codes);
}

void LedTextTest::window_data()
{
    QTest::addColumn<QByteArray>("codes");
    QTest::addColumn<int>("numChars");
    QTest::addColumn<TAlignment>("alignment");
    QTest::addColumn<int>("currentStep");
    QTest::addColumn<QByteArray>("shown");
    const auto left = TAlignment::taLeftJustify;
    const auto right = TAlignment::taRightJustify;
    const auto centre = TAlignment::taCenter;
    // This is the widget's clock case: 22 codes in 23 cells, with the spare cell on the right.
    QTest::newRow("clock: one short, centred") << QByteArray("2024/01/05 09:03:07 am") << 23 << centre
                                               << 0 << QByteArray("2024/01/05 09:03:07 am ");
    // Three spare cells split as half rounded down on the left (1) and the rest on the right (2).
    QTest::newRow("short centred, odd space right") << QByteArray("ABC") << 6 << centre << 0
                                                    << QByteArray(" ABC  ");
    // The excess is 5, so 2 codes are skipped on the left and the window starts at C.
    QTest::newRow("long centred shows the middle") << QByteArray("ABCDEFGHIJ") << 5 << centre << 0
                                                   << QByteArray("CDEFG");
    // The excess is 7, so 3 codes are skipped and the window starts at D.
    QTest::newRow("long centred, odd excess") << QByteArray("ABCDEFGHIJK") << 4 << centre << 0
                                              << QByteArray("DEFG");
    QTest::newRow("long right shows the tail") << QByteArray("ABCDEFGHIJ") << 5 << right << 0
                                               << QByteArray("FGHIJ");
    // A short right-justified caption is padded on the left up to numChars.
    QTest::newRow("short right padded left") << QByteArray("ABC") << 6 << right << 0
                                             << QByteArray("   ABC");
    // Left alignment starts the window at the current step, here code 3 (D).
    QTest::newRow("left from the current step") << QByteArray("ABCDEFGHIJ") << 4 << left << 3
                                                << QByteArray("DEFG");
    // Codes 4 and 5 remain from step 4, and two blanks fill the window.
    QTest::newRow("left near the end padded") << QByteArray("ABCDEF") << 4 << left << 4
                                              << QByteArray("EF  ");
    // A step past the end still yields numChars cells, all blank.
    QTest::newRow("left past the end is blank") << QByteArray("AB") << 3 << left << 5
                                                << QByteArray("   ");
    // Zero cells give an empty window, whatever the caption.
    QTest::newRow("no cells") << QByteArray("ABC") << 0 << centre << 0 << QByteArray();
}

void LedTextTest::window()
{
    QFETCH(QByteArray, codes);
    QFETCH(int, numChars);
    QFETCH(TAlignment, alignment);
    QFETCH(int, currentStep);
    QFETCH(QByteArray, shown);
    QCOMPARE(ledWindow(codes, numChars, alignment, currentStep), shown);
}

void LedTextTest::sizeArithmetic_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("ledSpace");
    QTest::addColumn<int>("frame");
    QTest::addColumn<int>("cellWidth");
    QTest::addColumn<int>("cells");
    QTest::addColumn<int>("fittedWidth");
    // All rows agree with pitch = cellWidth + ledSpace - 1 and fitted = 2 * frame + cells * pitch
    // - (ledSpace - 1). For the clock: (259 - 6) / 11 = 23 and 6 + 253 = 259.
    QTest::newRow("clock panel") << 259 << 1 << 3 << 11 << 23 << 259;
    // The 10 spare pixels are less than one cell, so 23 cells remain and the fitted width falls
    // back to 259.
    QTest::newRow("a little wider keeps 23") << 269 << 1 << 3 << 11 << 23 << 259;
    // With a pitch of 18, the 98 inner pixels plus the 2 saved on the last gap hold 5 cells: 2 +
    // 90 - 2 = 90.
    QTest::newRow("spaced cells") << 100 << 3 << 1 << 16 << 5 << 90;
    // Only 2 pixels remain inside the frame, so no cell fits and the fitted width is the frame
    // alone.
    QTest::newRow("too narrow for one") << 8 << 1 << 3 << 11 << 0 << 6;
    // A width below the frame gives 0 cells rather than a negative count, and the fitted width is
    // the 20-pixel frame.
    QTest::newRow("narrower than the frame") << 0 << 1 << 10 << 11 << 0 << 20;
}

void LedTextTest::sizeArithmetic()
{
    QFETCH(int, width);
    QFETCH(int, ledSpace);
    QFETCH(int, frame);
    QFETCH(int, cellWidth);
    QFETCH(int, cells);
    QFETCH(int, fittedWidth);
    QCOMPARE(ledCellsForWidth(width, ledSpace, frame, cellWidth), cells);
    // The fitted width is computed from the counted cells, which makes each row a round trip.
    QCOMPARE(ledWidthForCells(cells, ledSpace, frame, cellWidth), fittedWidth);
}

void LedTextTest::glyphSubstitution_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("glyph");
    // Each pair is code then glyph. Upper- and lower-case umlauts share one glyph, and 65 and 200
    // map to themselves.
    const int table[][2] = {{177, 150}, {196, 135}, {228, 135}, {214, 140}, {246, 140},
                            {220, 137}, {252, 137}, {223, 149}, {65, 65},   {200, 200}};
    for (const auto& row : table)
        QTest::addRow("%d", row[0]) << row[0] << row[1];
}

void LedTextTest::glyphSubstitution()
{
    QFETCH(int, code);
    QFETCH(int, glyph);
    QCOMPARE(ledGlyphCode(static_cast<unsigned char>(code)), glyph);
}

void LedTextTest::cellPlacement_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QPoint>("topLeft");
    // Cells of 11 x 13: row 1 starts at y = 13 + 2.
    QTest::newRow("space") << 32 << QPoint(0, 0);
    QTest::newRow("A") << 65 << QPoint(33 * 11, 0);
    QTest::newRow("^ ends row 0") << 94 << QPoint(62 * 11, 0);
    // Row 1 starts at code 95, placed at y = 15.
    QTest::newRow("_ starts row 1") << 95 << QPoint(0, 15);
    QTest::newRow("157 ends row 1") << 157 << QPoint(62 * 11, 15);
    // ü (252) is first replaced by glyph 137, which is row 1, column 137 - 95 = 42.
    QTest::newRow("ü takes glyph 137") << 252 << QPoint(42 * 11, 15);
    // A code without a glyph gets the space glyph's cell at the origin. 158 is the first code past
    // row 1.
    QTest::newRow("158 is blank") << 158 << QPoint(0, 0);
    QTest::newRow("control code is blank") << 7 << QPoint(0, 0);
    QTest::newRow("gbk lead byte is blank") << 0xD0 << QPoint(0, 0);
}

void LedTextTest::cellPlacement()
{
    QFETCH(int, code);
    QFETCH(QPoint, topLeft);
    // The rect always has the given cell size; only its top-left depends on the code.
    QCOMPARE(ledCellRect(static_cast<unsigned char>(code), QSize(11, 13)), QRect(topLeft, QSize(11, 13)));
}

QTEST_GUILESS_MAIN(LedTextTest)
#include "LedTextTest.moc"
