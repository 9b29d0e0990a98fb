// Every shipped skin readable in every window: each window is made as the program makes it, in
// each skin, rendered offscreen, and the text of its labels, edits, tables, tabs and buttons is
// measured against the background it stands on (contrast ratio at least 4.5, WCAG AA).
#include "editors/ItemEditor.h"
#include "editors/ListEditor.h"
#include "shell/MainForm.h"
#include "shell/PlayerConfig.h"
#include "shell/PlayerSetting.h"
#include "OffscreenStation.h"
#include "PlayerTestSupport.h"
#include "settings/SettingsStore.h"
#include "shell/Skin.h"
#include "shell/Unit5.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QStyleOptionButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <functional>
#include <map>

using namespace tessora;
using tessora::test::FakeChannel;

namespace {

// The least ratio a text must reach against its background.
constexpr double kLeastContrast = 4.5;

// Each 0–255 channel is scaled to 0–1 and linearised: values up to 0.03928 are divided by 12.92,
// and the rest go through the 2.4 power curve. The channels are then weighted 0.2126, 0.7152 and
// 0.0722. White gives 1 and black gives 0.
double Luminance(QRgb c) {
    const auto channel = [](int v) {
        const double s = v / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(c)) + 0.7152 * channel(qGreen(c)) + 0.0722 * channel(qBlue(c));
}

// Divides the lighter luminance by the darker, each plus 0.05. Black on white gives 1.05 / 0.05 =
// 21, and two equal colours give 1.
double Contrast(QRgb a, QRgb b) {
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The text's contrast in `area` of the rendered window: the background is the colour most of the
// area has, the text the colour that stands out most from it (the core of the strokes; the
// antialiased edges lie in between).
double TextContrast(const QImage& image, const QRect& area) {
    // Clipped to the image, so that an area partly off the window reads only real pixels. An area
    // wholly outside leaves counts empty and gives 0, which fails.
    const QRect inside = area.intersected(image.rect());
    std::map<QRgb, int> counts;
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x) ++counts[image.pixel(x, y) | 0xff000000];
    if (counts.empty()) return 0;
    // Starts from the first colour, so on a tie the colour with the lowest QRgb value stays.
    // counts[background] never adds a key, because background is always one already.
    QRgb background = counts.begin()->first;
    for (const auto& [colour, count] : counts)
        if (count > counts[background]) background = colour;
    // Starting at 1 means an area of a single colour gives 1, the lowest ratio possible, and
    // fails.
    double best = 1;
    // Takes the colour that stands out most rather than an average, so antialiased edge pixels do
    // not lower the result.
    for (const auto& entry : counts) best = std::max(best, Contrast(entry.first, background));
    return best;
}

using tessora::test::NoPowerOff;
using tessora::test::NoPasswords;

// One piece of text of a window: where it stands, in the widget's coordinates.
struct TextPlace {
    // The widget whose coordinates area is given in; for table cells and list rows this is the
    // viewport.
    QWidget* widget;
    QRect area;
    // Class name and text, shown in failure messages and used with the position to measure each
    // text once.
    QString what;
};

// The texts of `window` worth reading: labels, edits, drop-down lists, buttons, check boxes,
// tabs, and the cells and headings of tables and lists. Disabled controls are left out (their
// dimmed look is meant), as are empty ones.
std::vector<TextPlace> TextsOf(QWidget* window) {
    std::vector<TextPlace> places;
    // Skips empty texts, disabled or hidden widgets and empty areas. Widgets on a tab page that is
    // not current report not visible, so each page's texts are taken only while it is shown.
    const auto add = [&](QWidget* w, QRect area, const QString& text) {
        if (!text.trimmed().isEmpty() && w->isEnabled() && w->isVisible() && !area.isEmpty())
            places.push_back({w, area, QStringLiteral("%1 \"%2\"").arg(QString::fromLatin1(w->metaObject()->className()), text)});
    };
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (w->window() != window) continue;  // another window of its own
        if (auto* label = qobject_cast<QLabel*>(w)) {
            add(w, w->rect(), label->text());
        } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
            // The 3-pixel inset keeps the frame out, so the field's own fill is the most common
            // colour.
            add(w, w->rect().adjusted(3, 3, -3, -3), edit->displayText());
        } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
            // The right end is trimmed further, so that only the text part of the box is measured.
            add(w, w->rect().adjusted(3, 3, -20, -3), combo->currentText());
        } else if (auto* box = qobject_cast<QCheckBox*>(w)) {
            QStyleOptionButton option;
            option.initFrom(box);
            option.text = box->text();
            add(w, box->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, box), box->text());
        } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            add(w, w->rect().adjusted(3, 3, -3, -3), button->text());
        } else if (auto* tabs = qobject_cast<QTabBar*>(w)) {
            // tabRect is in the bar's coordinates; the inset keeps the tab's border out of the
            // area.
            for (int i = 0; i < tabs->count(); ++i)
                if (tabs->isTabVisible(i)) add(w, tabs->tabRect(i).adjusted(4, 4, -4, -4), tabs->tabText(i));
        } else if (auto* table = qobject_cast<QTableWidget*>(w)) {
            // Only the first three rows are measured, and only cells wholly inside the viewport,
            // since a clipped cell would be grabbed only in part.
            for (int row = 0; row < std::min(table->rowCount(), 3); ++row)
                for (int column = 0; column < table->columnCount(); ++column)
                    if (QTableWidgetItem* item = table->item(row, column)) {
                        const QRect cell = table->visualItemRect(item).adjusted(2, 2, -2, -2);
                        if (table->viewport()->rect().contains(cell)) add(table->viewport(), cell, item->text());
                    }
            QHeaderView* header = table->horizontalHeader();
            if (header->isVisible())
                for (int column = 0; column < table->columnCount(); ++column)
                    if (QTableWidgetItem* heading = table->horizontalHeaderItem(column)) {
                        // A header section has no item rectangle, so one is built from the
                        // section's viewport position and size.
                        const QRect section =
                            QRect(header->sectionViewportPosition(column), 0, header->sectionSize(column), header->height()).adjusted(3, 3, -3, -3);
                        if (header->viewport()->rect().contains(section)) add(header->viewport(), section, heading->text());
                    }
        } else if (auto* list = qobject_cast<QListWidget*>(w)) {
            // Takes the first three rows, in the list viewport's coordinates.
            for (int row = 0; row < std::min(list->count(), 3); ++row)
                add(list->viewport(), list->visualItemRect(list->item(row)).adjusted(1, 1, -1, -1), list->item(row)->text());
        }
    }
    // Texts are returned in child order; the caller measures them against the grab.
    return places;
}

// Shows every page of every tab widget in turn and measures what is visible on it. Returns the
// texts that do not reach the least contrast, and counts the ones measured.
QStringList FaintTexts(QWidget* window, int& measured) {
    QStringList faint;
    QSet<QString> seen;
    // The {nullptr, 0} entry measures the window as it stands before any tab is switched.
    std::vector<std::pair<QTabWidget*, int>> pages{{nullptr, 0}};
    for (QTabWidget* tabs : window->findChildren<QTabWidget*>())
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->isTabVisible(i)) pages.push_back({tabs, i});
    for (const auto& [tabs, index] : pages) {
        // processEvents lets the newly current page lay out and paint before the grab.
        if (tabs) tabs->setCurrentIndex(index);
        QCoreApplication::processEvents();
        // RGB32 gives every pixel the same format, so equal colours compare equal in TextContrast.
        const QImage image = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
        for (const TextPlace& place : TextsOf(window)) {
            const qreal ratio = image.devicePixelRatio();
            const QRect logical(place.widget->mapTo(window, place.area.topLeft()), place.area.size());
            // Places are in logical pixels, but the grab is in device pixels. At a ratio of 2, a
            // 10×10 area at (5,5) becomes 20×20 at (10,10).
            const QRect area(QPoint(qRound(logical.x() * ratio), qRound(logical.y() * ratio)), logical.size() * ratio);
            // A text outside the tab widgets appears on every page. The key of text and logical
            // position makes it count once.
            const QString key = place.what + QString::number(logical.x()) + "," + QString::number(logical.y());
            if (seen.contains(key)) continue;
            seen.insert(key);
            // Counts each distinct text measured, whether it passes or fails.
            ++measured;
            const double contrast = TextContrast(image, area);
            if (contrast < kLeastContrast) {
                faint << QStringLiteral("%1: %2").arg(place.what).arg(contrast, 0, 'f', 2);
                // TESSORA_CONTRAST_DUMP=folder keeps the rendering that failed, to look at.
                const QString dump = qEnvironmentVariable("TESSORA_CONTRAST_DUMP");
                // The file is named after the window's objectName and the running count, so
                // several failures do not overwrite each other.
                if (!dump.isEmpty()) image.save(QStringLiteral("%1/%2-%3.png").arg(dump, window->objectName(), QString::number(measured)));
            }
        }
    }
    return faint;
}

}  // namespace

// The data function gives one row per skin folder in the source tree. Each row builds a station in
// the temporary folder, opens every window in that skin and measures its texts.
class ContrastTest : public QObject {
    Q_OBJECT

    QTemporaryDir folder;
    NoPasswords passwords;

    // Ends in a slash, the form TStation and the file paths below are built on.
    QString Folder() const { return folder.path() + "/"; }

    // A station of two channels whose skin at start is `skin`.
    void PrepareStation(const QString& skin) {
        // The same temporary folder serves every row, so the previous row's skins are removed
        // first.
        QDir(Folder() + "skins").removeRecursively();
        const QDir shipped(TESSORA_SKINS_SOURCE);
        // Copies only the files directly inside each skin folder, not any subfolders.
        for (const QString& name : shipped.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QDir().mkpath(Folder() + "skins/" + name);
            for (const QString& file : QDir(shipped.filePath(name)).entryList(QDir::Files))
                QFile::copy(shipped.filePath(name + "/" + file), Folder() + "skins/" + name + "/" + file);
        }
        // Truncate replaces the previous row's file; the skin line makes the main window start in
        // that skin.
        QFile ini(Folder() + "Tessora.ini");
        QVERIFY(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ini.write("[tessora]\r\nskin=" + skin.toUtf8() + "\r\n");
        ini.close();
        // Two channels with default settings and titles, so that the channel list and dialog have
        // text to show.
        std::vector<ChannelConfig> configs(2);
        configs[0].Title = "教学楼";
        configs[1].Title = "操场";
        TChannelFile().SaveChannels(Folder() + "tessora.cfg", configs);
    }

private slots:
    void everyWindowIsReadableInEverySkin_data() {
        QTest::addColumn<QString>("skin");
        for (const QString& name : QDir(TESSORA_SKINS_SOURCE).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            QTest::newRow(qPrintable(name)) << name;
    }
    void everyWindowIsReadableInEverySkin() {
        QFETCH(QString, skin);
        QVERIFY(folder.isValid());
        PrepareStation(skin);
        // Each channel the station makes is a FakeChannel from the factory.
        TStation station(Folder(), passwords, [](int, int) { return std::make_unique<FakeChannel>(); });
        MainWindowServices services;
        // Every service answers at once without opening a window. The password check passes,
        // messages are dropped, and the choosers return empty, so nothing blocks the test.
        services.askPassword = [](QWidget*, const QString&) { return true; };
        services.showMessageWithoutWaiting = [](QWidget*, const QString&) {};
        services.warnAndWait = services.showMessageWithoutWaiting;
        services.informAndWait = services.showMessageWithoutWaiting;
        services.tellAndWait = services.showMessageWithoutWaiting;
        services.chooseFile = [](QWidget*, const QString&, const QString&) { return QString(); };
        services.chooseFolder = [](QWidget*, const QString&) { return QString(); };
        services.outputNames = [] { return QStringList{"默认输出", "声卡 1"}; };
        services.screenGrab = MakeQtScreenGrab;
        services.powerOff = std::make_unique<NoPowerOff>();
        services.editorDialogs.warnAndWait = services.showMessageWithoutWaiting;
        services.editorDialogs.chooseOpenFile = [](QWidget*, const QString&, const QString&, const QString&) { return QString(); };
        services.editorDialogs.chooseSaveFile = services.editorDialogs.chooseOpenFile;
        services.editorDialogs.chooseFolder = services.chooseFolder;
        services.editorDialogs.askYesNo = [](QWidget*, const QString&) { return true; };
        auto window = std::make_unique<TfrmMain>(station, std::move(services));
        window->resize(1100, 700);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        // Waits up to 10 seconds for the skin to settle on one that is not plain, so that windows
        // are measured in it. The check after confirms that it is the skin of this row.
        QTRY_VERIFY_WITH_TIMEOUT(window->Skins().Settled() && !window->Skins().Current().IsPlain(), 10000);
        QCOMPARE(window->Skins().Name(), skin);
        QTRY_VERIFY_WITH_TIMEOUT(window->PlayingListView()->rowCount() >= 0, 1000);

        // Each window with texts in every kind of control it has, as an operator meets it.
        std::vector<std::pair<QString, std::function<QWidget*()>>> windows;
        // Gives the playing list one row of five cells, so that table cells are measured too.
        windows.push_back({"main window", [&]() -> QWidget* {
                               QTableWidget* list = window->PlayingListView();
                               list->setRowCount(1);
                               const QStringList cells{"上课铃", "08:00:00", "08:00:30", "/music/bell.wav", "单曲"};
                               for (int c = 0; c < cells.size(); ++c) list->setItem(0, c, new QTableWidgetItem(cells[c]));
                               return window.get();
                           }});
        // Loads sample values so that every edit shows text; 17.0/24 is 17:00.
        windows.push_back({"system settings", [&]() -> QWidget* {
                               SystemSettings settings = station.Settings();
                               settings.SystemName = "第一中学";
                               settings.MusicDirectory = "/music";
                               settings.ListDirectory = "/list";
                               settings.TemplateDirectory = "/template";
                               settings.Password = "pw";
                               settings.AutoShutDownTime = 17.0 / 24;
                               window->FormPlayerSetting->Load(settings, {"默认输出", "声卡 1"});
                               window->FormPlayerSetting->show();
                               return window->FormPlayerSetting;
                           }});
        windows.push_back({"list editor", [&]() -> QWidget* {
                               TFormList* editor = window->FormList();
                               editor->show();
                               // Both tables of the list editor get a row, so that each has cells
                               // to measure.
                               for (QTableWidget* table : {editor->ListView, editor->DayListView}) {
                                   table->setRowCount(1);
                                   const QStringList cells{"上课铃", "08:00:00", "08:00:30", "/music/bell.wav", "单曲", "备注"};
                                   for (int c = 0; c < cells.size(); ++c) table->setItem(0, c, new QTableWidgetItem(cells[c]));
                               }
                               editor->EditDayList->setText("/list/周一.lst");
                               return editor;
                           }});
        // Held outside the lambda, so that the editor lives on after it returns, until it has been
        // measured.
        std::unique_ptr<TfrmItemEditor> itemEditor;
        EditorDialogs quiet;
        quiet.warnAndWait = [](QWidget*, const QString&) {};
        windows.push_back({"item editor", [&]() -> QWidget* {
                               // As the list editor makes it: its child, sharing its look.
                               itemEditor = std::make_unique<TfrmItemEditor>(station.Settings(), quiet, [](int32_t) {},
                                                                             window->FormList());
                               itemEditor->WorkItem.Title = "上课铃";
                               // 8.0/24 is 08:00 and 8.5/24 is 08:30.
                               itemEditor->WorkItem.StartTime = 8.0 / 24;
                               itemEditor->WorkItem.EndTime = 8.5 / 24;
                               itemEditor->WorkItem.Source = "/music/bell.wav";
                               itemEditor->WorkItem.Memo = "每天";
                               itemEditor->EditMode = true;
                               itemEditor->show();
                               return itemEditor.get();
                           }});
        windows.push_back({"channel dialog", [&]() -> QWidget* {
                               // One entry per station channel, each with memo "一楼" and its index
                               // as Origin. Selecting row 0 fills the dialog's fields.
                               std::vector<ChannelEntry> entries;
                               for (int i = 0; i < station.ChannelCount(); ++i)
                                   entries.push_back({LoadedChannel{station.Player(i)->Config(), {}}, "一楼", i});
                               window->FormPlayerConfig->Load(entries, {"默认输出", "声卡 1"});
                               window->FormPlayerConfig->show();
                               window->FormPlayerConfig->lstPlayer->setCurrentRow(0);
                               return window->FormPlayerConfig;
                           }});
        // Both override windows are reached through OverrideWindow after being shown.
        windows.push_back({"all-call", [&]() -> QWidget* {
                               window->ShowAllCall();
                               return window->OverrideWindow();
                           }});
        windows.push_back({"alarm", [&]() -> QWidget* {
                               window->ShowAlarm();
                               return window->OverrideWindow();
                           }});
        windows.push_back({"lock", [&]() -> QWidget* {
                               window->Form5->show();
                               return window->Form5;
                           }});

        QStringList faint;
        for (const auto& [name, open] : windows) {
            QWidget* shown = open();
            QVERIFY2(shown, qPrintable(name));
            QVERIFY(QTest::qWaitForWindowExposed(shown));
            int measured = 0;
            for (const QString& text : FaintTexts(shown, measured)) faint << name + ": " + text;
            // A window where nothing was measured fails, so an empty grab or the wrong window
            // cannot pass unnoticed.
            QVERIFY2(measured > 0, qPrintable(name));
            // The main window stays open, because the other windows are shown from it.
            if (shown != window.get()) shown->close();
            // The override windows delete themselves once closed.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
        }
        // Lists every faint text of every window in one failure message.
        QVERIFY2(faint.isEmpty(), qPrintable("\n" + faint.join('\n')));
    }
};

QTEST_MAIN(ContrastTest)
#include "ContrastTest.moc"
