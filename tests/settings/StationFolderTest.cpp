// Where the station keeps its files, and what a new station folder starts with.
#include "settings/Autostart.h"
#include "lists/FileError.h"
#include "settings/StationFolder.h"
#include "TempFolder.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace tessora;

// StationFolderFor is given the program's folder and a per-user data folder. A writable program
// folder with nothing shipped beside it is itself the station folder, returned with a trailing
// slash.
TEST(StationFolder, ACopyInAFolderOfItsOwnKeepsItsFilesBesideItself) {
    TempFolder dir;
    const QString program = dir.MakeFolder("station");
    EXPECT_EQ(StationFolderFor({program, dir.Path("data")}), program + "/");
    // A folder named "bin" is not yet an installed program: nothing is shipped beside it.
    const QString bin = dir.MakeFolder("copy/bin");
    EXPECT_EQ(StationFolderFor({bin, dir.Path("data")}), bin + "/");
}

// A share/tessora folder next to bin marks the program as installed. Station files then go to the
// tessora folder under the data folder, and shipped files are read from share/tessora, with the
// path cleaned.
TEST(StationFolder, AnInstalledProgramKeepsThemPerUser) {
    TempFolder dir;
    const QString bin = dir.MakeFolder("usr/bin");
    dir.MakeFolder("usr/share/tessora/skins");
    EXPECT_EQ(StationFolderFor({bin, dir.Path("data")}), dir.Path("data/tessora/"));
    EXPECT_EQ(ShippedFilesFolder(bin), QDir::cleanPath(dir.Path("usr/share/tessora")) + "/");
}

// The program folder is made read-only for its owner, so the per-user folder is chosen instead.
TEST(StationFolder, AFolderThatCannotBeWrittenKeepsThemPerUser) {
    // Root ignores the permissions, so the case cannot be set up.
    if (::geteuid() == 0) GTEST_SKIP() << "root writes into any folder";
    TempFolder dir;
    const QString program = dir.MakeFolder("station");
    ASSERT_TRUE(QFile::setPermissions(program, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    EXPECT_EQ(StationFolderFor({program, dir.Path("data")}), dir.Path("data/tessora/"));
    // Makes the folder writable again so that the temporary folder can be removed.
    QFile::setPermissions(program, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// PrepareStationFolder makes the music, list and template folders. It copies shipped files, nested
// ones too, only where the station has no file of that name yet.
TEST(StationFolder, PreparingCopiesWhatIsShippedAndNeverReplacesTheOperatorsFiles) {
    TempFolder dir;
    dir.Write("shipped/alarm.wav", "shipped alarm");
    dir.Write("shipped/skins/Corner/skin.ini", "shipped skin");
    dir.Write("station/skins/Corner/skin.ini", "the operator's own skin");
    ASSERT_TRUE(PrepareStationFolder(dir.Path("station"), dir.Path("shipped")));
    for (const char* sub : {"music", "list", "template"}) EXPECT_TRUE(QDir(dir.Path("station/") + sub).exists()) << sub;
    EXPECT_EQ(dir.Read("station/alarm.wav"), "shipped alarm");
    EXPECT_EQ(dir.Read("station/skins/Corner/skin.ini"), "the operator's own skin");
    // An upgrade ships a new alarm: the one the station has stays.
    dir.Write("shipped/alarm.wav", "new alarm");
    // A second run after the shipped alarm has changed still keeps the station's copy.
    ASSERT_TRUE(PrepareStationFolder(dir.Path("station"), dir.Path("shipped")));
    EXPECT_EQ(dir.Read("station/alarm.wav"), "shipped alarm");

    // A file stands where the station folder should be, so preparing it fails, and the error names
    // the path.
    dir.Write("blocked", "a file where the folder should be");
    QString error;
    EXPECT_FALSE(PrepareStationFolder(dir.Path("blocked"), QString(), &error));
    EXPECT_TRUE(error.contains("blocked"));
}

// The entry goes in autostart/tessora.desktop under the given config folder. A program path
// containing a space is quoted in the Exec line.
TEST(Autostart, OnOffAndStatusAsTheDesktopsReadTheEntry) {
    TempFolder dir;
    const QString config = dir.Path("config");
    EXPECT_FALSE(ReadAutostart(config).on);
    const AutostartState on = EnableAutostart(config, "/opt/my station/tessora");
    EXPECT_TRUE(on.on);
    EXPECT_EQ(on.file, dir.Path("config/autostart/tessora.desktop"));
    EXPECT_EQ(on.program, "/opt/my station/tessora");
    EXPECT_TRUE(dir.Read("config/autostart/tessora.desktop").contains("Exec=\"/opt/my station/tessora\"\n"));

    // An entry the desktop was told to hide counts as off.
    dir.Write("config/autostart/tessora.desktop", "[Desktop Entry]\nExec=/usr/bin/tessora\nHidden=true\n");
    // Hidden=true counts as off; the same entry without it counts as on.
    EXPECT_FALSE(ReadAutostart(config).on);
    dir.Write("config/autostart/tessora.desktop", "[Desktop Entry]\nExec=/usr/bin/tessora\n");
    EXPECT_TRUE(ReadAutostart(config).on);

    // Disabling removes the file, and disabling again once it is gone still reports off.
    EXPECT_FALSE(DisableAutostart(config).on);
    EXPECT_FALSE(QFile::exists(on.file));
    EXPECT_FALSE(DisableAutostart(config).on);  // off twice is still off
}
