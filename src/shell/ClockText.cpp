/*
 * Formats a local time as date plus a 12-hour clock with am or pm, and gives each channel index
 * its panel's place in a grid four columns wide.
 */
#include "shell/ClockText.h"

namespace tessora {

QString ClockText(const QDateTime& local) {
    const QTime time = local.time();
    // Hours 0 and 12 show as 12. Hour 13 shows as 1, and the suffix follows the 24-hour value.
    const int hour12 = time.hour() % 12 == 0 ? 12 : time.hour() % 12;
    return local.date().toString("yyyy/MM/dd") +
           QString(" %1:%2:%3 %4")
               .arg(hour12, 2, 10, QChar('0'))
               .arg(time.minute(), 2, 10, QChar('0'))
               .arg(time.second(), 2, 10, QChar('0'))
               .arg(time.hour() < 12 ? "am" : "pm");
}

QPoint PanelPosition(int index) {
    // Rows stop at the third: index 9 is row 2, column 1, at (220, 400). Index 13 stays in row 2
    // at column 5.
    const int row = std::min(index / 4, 2);
    const int column = index - row * 4;
    return {20 + 200 * column, 40 + 180 * row};
}

}  // namespace tessora
