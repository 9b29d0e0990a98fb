/*
 * Tests TSettingsStore. It loads SystemSettings and MainWindowSettings from Tessora.ini in the
 * station folder and saves them back, keeping the password apart in a PasswordStore. The fixture's
 * folder starts empty. FakePasswords returns what was last written, and setting stored to nullopt
 * makes it act as a store that cannot be opened.
 */
#include "lists/DateTimeValue.h"
#include "settings/SettingsStore.h"
#include "TempFolder.h"

#include <QFileInfo>

#include <sys/stat.h>

#include <gtest/gtest.h>

using namespace tessora;

namespace {

// stored begins as an empty string, which stands for a readable store holding no password. nullopt
// makes both Read and Write fail.
class FakePasswords : public PasswordStore {
public:
    std::optional<QString> stored = QString();
    std::optional<QString> Read() override { return stored; }
    bool Write(const QString& password) override {
        if (!stored) return false;
        stored = password;
        return true;
    }
};

class SettingsStoreTest : public ::testing::Test {
protected:
    // Ends in a slash, the form in which default directories are expected to begin.
    QString Folder() const { return dir.Path("") + "/"; }
    void Load() { store.LoadSettings(settings, window); }

    TempFolder dir;
    FakePasswords passwords;
    // Declared after dir and passwords, so both exist when the store is constructed.
    TSettingsStore store{dir.Path(""), passwords};
    SystemSettings settings;
    MainWindowSettings window;
};

}  // namespace

// With no ini file, every setting takes its default, and the three directories lie under the
// station folder.
TEST_F(SettingsStoreTest, FirstStartGivesTheDefaults) {
    Load();
    EXPECT_EQ(window.SkinName, "Corner");
    EXPECT_EQ(window.PlayerPanelHeight, 400);
    EXPECT_EQ(MainWindowTitle(settings), "Tessora多通道智能广播系统");
    EXPECT_EQ(settings.MusicDirectory, Folder() + "music");
    EXPECT_EQ(settings.ListDirectory, Folder() + "list");
    EXPECT_EQ(settings.TemplateDirectory, Folder() + "template");
    EXPECT_TRUE(settings.ShowPlayer);
    EXPECT_TRUE(settings.ShowListDetail);
    EXPECT_TRUE(settings.ShowSystemName);
    EXPECT_FALSE(settings.AutoShutDown);
    EXPECT_FALSE(settings.CheckPassOnInOut);
    EXPECT_EQ(settings.AutoShutDownTime, 0.0);
    EXPECT_EQ(settings.Password, "");
    EXPECT_EQ(settings.PreviewDeviceID, 0);
    EXPECT_EQ(settings.PreviewVolume, 0);
    EXPECT_EQ(settings.PlayingInterval, 0);
}

// The section and keys are found whatever their case, and Splitter1 gives the player panel height.
TEST_F(SettingsStoreTest, ReadsAFileWrittenInAnotherCase) {
    dir.Write("Tessora.ini", "[TESSORA]\r\nBSHOWPLAYER=0\r\nSYSTEMNAME=\xD2\xBB\xD6\xD0\r\nbShowSystemName=1\r\n"
                             "autoshutdowntime=17:30:00\r\nBAUTOSHUTDOWN=1\r\nPREVIEWVOLUME=-2500\r\nSplitter1=250\r\n");
    Load();
    EXPECT_FALSE(settings.ShowPlayer);
    EXPECT_EQ(MainWindowTitle(settings), "一中");
    EXPECT_EQ(FormatTimeOfDay(settings.AutoShutDownTime), "17:30:00");
    EXPECT_TRUE(settings.AutoShutDown);
    EXPECT_EQ(settings.PreviewVolume, -2500);
    EXPECT_EQ(window.PlayerPanelHeight, 250);
}

// With bShowSystemName=0, MainWindowTitle ignores SystemName and gives the fixed title.
TEST_F(SettingsStoreTest, HiddenSystemNameShowsTheFixedTitle) {
    dir.Write("Tessora.ini", "[tessora]\r\nSystemName=Mine\r\nbshowsystemName=0\r\n");
    Load();
    EXPECT_EQ(MainWindowTitle(settings), "Tessora多通道智能广播系统");
}

// Each time text is written to the file and loaded on its own. Unreadable or out-of-range times
// give midnight. A single-digit hour is accepted, a date in front of the time is dropped, and
// missing seconds count as zero. "tall" is not a number, so the height falls back to 400 each
// time.
TEST_F(SettingsStoreTest, UnreadableValuesTakeTheirDefaults) {
    struct Case { const char* time; const char* expected; };
    for (const Case& c : {Case{"lunch", "00:00:00"}, Case{"25:00:00", "00:00:00"}, Case{"7:05:09", "07:05:09"},
                          Case{"2024/01/05 6:00:00", "06:00:00"}, Case{"18:45", "18:45:00"}}) {
        dir.Write("Tessora.ini", QByteArray("[tessora]\r\nAutoShutDownTime=") + c.time + "\r\nsplitter1=tall\r\n");
        Load();
        EXPECT_EQ(FormatTimeOfDay(settings.AutoShutDownTime), c.expected) << c.time;
        EXPECT_EQ(window.PlayerPanelHeight, 400);
    }
}

// Keys already in the file keep their place, even the one whose spelling changes to "skin".
// Unknown keys and sections survive, and the time is written as text. The password goes only to
// the password store. A second store on the same folder then reads it all back.
TEST_F(SettingsStoreTest, SaveRoundTripsAndKeepsForeignContent) {
    dir.Write("Tessora.ini", "; written by hand\r\n[tessora]\r\nSKIN=Blue\r\nmykey=keep\r\n\r\n[elsewhere]\r\na=b\r\n");
    Load();
    settings.TemplateDirectory = "/srv/模板";
    settings.AutoShutDownTime = TimeValue(21, 5, 0);
    settings.AutoShutDown = true;
    settings.Password = "secret";
    window.PlayerPanelHeight = 321;
    ASSERT_TRUE(store.SaveSettings(settings, window));

    const QByteArray text = dir.Read("Tessora.ini");
    EXPECT_TRUE(text.startsWith("; written by hand\r\n[tessora]\r\nskin=Blue\r\nmykey=keep\r\n"));
    EXPECT_TRUE(text.contains("\r\n[elsewhere]\r\na=b\r\n"));
    EXPECT_TRUE(text.contains("AutoShutDownTime=21:05:00\r\n"));
    EXPECT_TRUE(text.contains("bAutoShutDown=1\r\n"));
    EXPECT_FALSE(text.contains("secret"));  // the password never goes into the file
    EXPECT_EQ(passwords.stored, "secret");

    SystemSettings again;
    MainWindowSettings againWindow;
    TSettingsStore(dir.Path(""), passwords).LoadSettings(again, againWindow);
    EXPECT_EQ(again.TemplateDirectory, "/srv/模板");
    EXPECT_EQ(FormatTimeOfDay(again.AutoShutDownTime), "21:05:00");
    EXPECT_EQ(againWindow.PlayerPanelHeight, 321);
    EXPECT_EQ(again.Password, "secret");
}

// A folder stands where the ini file should be. Loading falls back to defaults, and saving fails
// with an error and leaves the folder in place.
TEST_F(SettingsStoreTest, AFileThatCouldNotBeReadIsNotOverwritten) {
    QDir().mkpath(dir.Path("Tessora.ini"));  // a folder in the way
    Load();
    EXPECT_EQ(window.SkinName, "Corner");
    EXPECT_FALSE(store.SaveSettings(settings, window));
    EXPECT_FALSE(store.LastError().isEmpty());
    EXPECT_TRUE(QFileInfo(dir.Path("Tessora.ini")).isDir());
}

// When the password store cannot be read, loading keeps the password already in the settings.
TEST_F(SettingsStoreTest, PasswordKeepsItsValueWhenTheStoreCannotOpen) {
    passwords.stored = std::nullopt;
    settings.Password = "before";
    Load();
    EXPECT_EQ(settings.Password, "before");
}

// MakeUserPasswordStore creates the missing parent folders. The inner block ends the first store
// before a new one reads, so the value must come from the file.
TEST(UserPasswordStore, KeepsThePasswordForTheUserAlone) {
    TempFolder dir;
    const QString file = dir.Path("config/norvane/tessora.conf");
    {
        auto store = MakeUserPasswordStore(file);
        EXPECT_EQ(store->Read(), QString());
        EXPECT_TRUE(store->Write("门卫 1234"));
    }
    EXPECT_EQ(MakeUserPasswordStore(file)->Read(), "门卫 1234");
    struct stat info {};
    // Masking st_mode with 0777 keeps only the permission bits: the file is open to the owner
    // alone (0600), and so is its folder (0700).
    ASSERT_EQ(stat(QFile::encodeName(file).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(stat(QFile::encodeName(QFileInfo(file).absolutePath()).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}
