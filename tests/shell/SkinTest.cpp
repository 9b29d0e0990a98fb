// Skins: finding them, reading them, and which windows take which skin when.
#include "shell/Skin.h"
#include "shell/SkinSet.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QWidget>
#include <QtTest>

using namespace tessora;

namespace {

// Parent folders are made first so nested paths such as skins/Blue/skin.ini can be written in one
// call. A failed open is recorded as a test failure, but QVERIFY only returns from this helper,
// not from the calling test.
void WriteFile(const QString& path, const QByteArray& text) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
}

// A skin whose style sheet colours windows with `colour`.
void MakeSkin(const QString& skinsFolder, const QString& name, const QString& colour) {
    // The colour goes into both the palette's Window entry and the style sheet, so a test can look
    // for it in either the palette or the widget's styleSheet text.
    WriteFile(skinsFolder + "/" + name + "/skin.ini", "[skin]\r\nStyleSheet=look.qss\r\n[palette]\r\nWindow=" + colour.toUtf8() + "\r\n");
    WriteFile(skinsFolder + "/" + name + "/look.qss", "QWidget { background: " + colour.toUtf8() + "; }");
}

}  // namespace

// Qt Test runs init before every test function, so each test gets a new, empty temporary directory
// and no skin folders carry over from one test to the next.
class SkinTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir;
    // The skins folder is not made by init; each test creates it through mkpath or WriteFile.
    QString Skins() const { return dir->path() + "/skins"; }

private slots:
    void init() { dir = std::make_unique<QTemporaryDir>(); }

    // Of seven entries only two are expected: a plain folder and a non-ASCII one. The folder
    // without owner write permission, the dot folder, the plain file and the symbolic link are all
    // expected to be left out, in the order Corner, then 蓝色.
    void scanListsPlainFoldersOnly() {
        QDir().mkpath(Skins() + "/Corner");
        QDir().mkpath(Skins() + "/蓝色");
        QDir().mkpath(Skins() + "/Locked");
        // Only the missing write bit sets Locked apart from Corner.
        QFile(Skins() + "/Locked").setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        QDir().mkpath(Skins() + "/.hidden");
        WriteFile(Skins() + "/notes.txt", "a file");
        // Alias is a symbolic link to Corner, which is a valid folder, so leaving it out shows
        // that links are skipped whatever they point to.
        QFile::link(Skins() + "/Corner", Skins() + "/Alias");
        QCOMPARE(ScanSkins(Skins()), QStringList({"Corner", "蓝色"}));
        // Gives the owner's write permission on Locked back before the temporary directory is
        // removed.
        QFile(Skins() + "/Locked").setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    // A skins folder that does not exist gives an empty list.
    void scanWithoutFolderFindsNothing() { QVERIFY(ScanSkins(dir->path() + "/none").isEmpty()); }

    void skinsFolderOfProgramFolder() {
        // With or without a trailing slash the result is the same, with a single separator before
        // "skins".
        QCOMPARE(SkinsFolderOf("/opt/station/"), QString("/opt/station/skins"));
        QCOMPARE(SkinsFolderOf("/opt/station"), QString("/opt/station/skins"));
    }

    void loadReadsStyleSheetAndPalette() {
        // The ini mixes valid entries with a comment line, an unknown role (Nonsense) and an
        // unreadable colour (Base). The test checks only the valid entries, so those lines must
        // not stop the load.
        WriteFile(Skins() + "/Blue/skin.ini",
                  "; a comment\r\n[skin]\r\nStyleSheet=blue.qss\r\n[palette]\r\nWindow=#102030\r\nButtonText=#abcdef\r\n"
                  "Nonsense=#000000\r\nBase=not a colour\r\n[palette.disabled]\r\nText=#777777\r\n");
        // The four urls cover a relative path, a quoted relative path, a Qt resource path and an
        // absolute path.
        WriteFile(Skins() + "/Blue/blue.qss",
                  "QPushButton { border-image: url(images/button.png); }\n"
                  "QCheckBox::indicator { image: url(\"tick.png\"); }\n"
                  "QFrame { background: url(:/builtin.png); } QLabel { image: url(/abs/x.png); }");
        const std::optional<TSkin> skin = LoadSkin(Skins(), "Blue");
        QVERIFY(skin);
        QCOMPARE(skin->Name, QString("Blue"));
        const QString folder = Skins() + "/Blue/";
        // Relative urls, quoted or not, come back quoted and prefixed with the skin's own folder,
        // so the style sheet works whatever the current directory is.
        QVERIFY(skin->StyleSheet.contains("url(\"" + folder + "images/button.png\")"));
        QVERIFY(skin->StyleSheet.contains("url(\"" + folder + "tick.png\")"));
        // Resource (":/") and absolute urls are left exactly as written.
        QVERIFY(skin->StyleSheet.contains("url(:/builtin.png)"));
        QVERIFY(skin->StyleSheet.contains("url(/abs/x.png)"));
        QVERIFY(skin->Palette);
        // Entries under [palette] show up in both the Active and Inactive groups.
        // [palette.disabled] fills the Disabled group.
        QCOMPARE(skin->Palette->color(QPalette::Active, QPalette::Window), QColor("#102030"));
        QCOMPARE(skin->Palette->color(QPalette::Inactive, QPalette::ButtonText), QColor("#abcdef"));
        QCOMPARE(skin->Palette->color(QPalette::Disabled, QPalette::Text), QColor("#777777"));
    }

    // Every row has to make LoadSkin return nothing. The two name rows try to reach the sibling
    // skin "Other" through ".." or the skins folder itself.
    void brokenSkinsGiveThePlainLook_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("ini");
        QTest::newRow("no skin.ini") << "Empty" << QByteArray();
        QTest::newRow("style sheet missing") << "Half" << QByteArray("[skin]\r\nStyleSheet=gone.qss\r\n");
        QTest::newRow("style sheet outside the folder") << "Sly" << QByteArray("[skin]\r\nStyleSheet=../Other/look.qss\r\n");
        QTest::newRow("nothing in it") << "Bare" << QByteArray("[skin]\r\n");
        QTest::newRow("name leaving the folder") << "../Other" << QByteArray();
        QTest::newRow("empty name") << "" << QByteArray();
    }
    void brokenSkinsGiveThePlainLook() {
        QFETCH(QString, name);
        QFETCH(QByteArray, ini);
        // "Other" is a complete, loadable skin. The ".." rows therefore fail only because the path
        // leaves the skin's folder, not because the target is missing.
        MakeSkin(Skins(), "Other", "#ff0000");
        // With the empty name this path is the skins folder itself.
        QDir().mkpath(Skins() + "/" + name);
        // An empty ini column means no skin.ini is written at all.
        if (!ini.isEmpty()) WriteFile(Skins() + "/" + name + "/skin.ini", ini);
        QVERIFY(!LoadSkin(Skins(), name));
    }

    void shippedSkinsLoad() {
        // Reads the skins that ship with the program, from the folder given by
        // TESSORA_SKINS_SOURCE. There must be exactly three of them, including Corner.
        const QStringList names = ScanSkins(TESSORA_SKINS_SOURCE);
        QVERIFY(names.contains("Corner"));
        QCOMPARE(names.size(), 3);
        int dark = 0;
        for (const QString& name : names) {
            const std::optional<TSkin> skin = LoadSkin(TESSORA_SKINS_SOURCE, name);
            // QVERIFY2 returns before the skin is used when it did not load, and the failure
            // message names the skin.
            QVERIFY2(skin && skin->Palette && !skin->StyleSheet.isEmpty(), qPrintable(name));
            // QColor::lightness runs from 0 to 255. Exactly one shipped skin must have a Window
            // colour darker than 80.
            if (skin->Palette->color(QPalette::Window).lightness() < 80) ++dark;
        }
        QCOMPARE(dark, 1);
    }

    void applyAndTakeBackTheLook() {
        MakeSkin(Skins(), "Red", "#ff0000");
        QWidget window;
        // The widget's own colour is kept before any skin is applied, to check later that it comes
        // back.
        const QColor plain = window.palette().color(QPalette::Window);
        ApplySkin(window, *LoadSkin(Skins(), "Red"));
        QCOMPARE(window.palette().color(QPalette::Window), QColor("#ff0000"));
        QVERIFY(window.styleSheet().contains("#ff0000"));
        // A default-built TSkin stands for the plain look. Applying it has to restore the original
        // palette and clear the style sheet.
        ApplySkin(window, TSkin{});
        QCOMPARE(window.palette().color(QPalette::Window), plain);
        QVERIFY(window.styleSheet().isEmpty());
    }

    // Windows that follow Current change with every Select. Windows that follow Start keep the
    // first skin selected, even after a later Select.
    void windowsFollowTheCurrentSkinOrTheStartOne() {
        MakeSkin(Skins(), "Red", "#ff0000");
        MakeSkin(Skins(), "Green", "#00ff00");
        TSkinSet skins(Skins());
        QWidget main, lockWindow;
        skins.Follow(&main, TSkinSet::Follows::Current);
        skins.Follow(&lockWindow, TSkinSet::Follows::Start);
        skins.Select("Red");
        // Select finishes later. QTRY_VERIFY processes events for up to five seconds until Settled
        // is true.
        QTRY_VERIFY(skins.Settled());
        QVERIFY(main.styleSheet().contains("#ff0000"));
        QVERIFY(lockWindow.styleSheet().contains("#ff0000"));

        skins.Select("Green");
        QTRY_VERIFY(skins.Settled());
        QCOMPARE(skins.Name(), QString("Green"));
        QVERIFY(main.styleSheet().contains("#00ff00"));
        QVERIFY(lockWindow.styleSheet().contains("#ff0000"));
        // A window made later takes the skin it follows as it is now.
        QWidget allCall;
        skins.Follow(&allCall, TSkinSet::Follows::Start);
        QVERIFY(allCall.styleSheet().contains("#ff0000"));

        skins.Select("Missing");  // stored all the same, and the plain look
        QTRY_VERIFY(skins.Settled());
        QCOMPARE(skins.Name(), QString("Missing"));
        QVERIFY(main.styleSheet().isEmpty());
    }

    // Ten quick selections alternate Red and Green. The last one (i = 9, odd) is Green, and that
    // must be what the window ends with, whatever order the earlier ones finish in.
    void theLastSelectionWins() {
        MakeSkin(Skins(), "Red", "#ff0000");
        MakeSkin(Skins(), "Green", "#00ff00");
        TSkinSet skins(Skins());
        QWidget main;
        skins.Follow(&main, TSkinSet::Follows::Current);
        for (int i = 0; i < 10; ++i) skins.Select(i % 2 ? "Green" : "Red");
        QTRY_VERIFY(skins.Settled());
        QVERIFY(main.styleSheet().contains("#00ff00"));
    }

    // Scan reports through the Scanned signal. QSignalSpy::wait runs the event loop for up to 5000
    // ms until the signal arrives, and only then is Names checked.
    void scanReportsOnTheGuiThread() {
        QDir().mkpath(Skins() + "/Corner");
        TSkinSet skins(Skins());
        QSignalSpy scanned(&skins, &TSkinSet::Scanned);
        skins.Scan();
        QVERIFY(scanned.wait(5000));
        QCOMPARE(skins.Names(), QStringList({"Corner"}));
    }
};

// QTEST_MAIN builds a full application object, which the QWidget tests above need.
QTEST_MAIN(SkinTest)
#include "SkinTest.moc"
