// The system settings dialog's 远程 page: its three fields show the settings, are taken by 确定,
// and a bad address or port is refused with a message, changing nothing.
#include "shell/PlayerSetting.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QtTest>

using namespace tessora;

// Collects each text the dialog hands to its message callback, so a test can count refusals and
// check their wording; init empties the list before each slot.
class RemoteSettingsDialogTest : public QObject {
    Q_OBJECT

    QStringList messages;

    // Finds the page by its tab text rather than a fixed index and returns -1 when no tab carries
    // that name, which is why the first test checks for -1 before switching to it.
    static int RemotePage(const TFormPlayerSetting& dialog) {
        for (int i = 0; i < dialog.Pages->count(); ++i)
            if (dialog.Pages->tabText(i) == "远程") return i;
        return -1;
    }

private slots:
    void init() { messages.clear(); }

    void theThreeFieldsShowAndTakeTheRemoteSettings() {
        // The first callback answers every question with an empty string, and the second records
        // each message instead of showing a box, so nothing waits for a user.
        TFormPlayerSetting dialog([](QWidget*, const QString&) { return QString(); },
                                  [this](QWidget*, const QString& text) { messages << text; });
        SystemSettings settings;
        settings.Remote = {false, "127.0.0.1", 8790, true};
        dialog.Load(settings, {"默认"});
        dialog.show();
        QVERIFY(RemotePage(dialog) >= 0);
        dialog.Pages->setCurrentIndex(RemotePage(dialog));
        QCOMPARE(dialog.chkRemote->isChecked(), false);
        QCOMPARE(dialog.EditRemoteAddress->text(), QString("127.0.0.1"));
        QCOMPARE(dialog.EditRemotePort->text(), QString("8790"));
        // A picture of the page is saved only when TESSORA_SCREENSHOTS names a folder; the test
        // passes either way.
        if (qEnvironmentVariableIsSet("TESSORA_SCREENSHOTS"))
            dialog.grab().save(qEnvironmentVariable("TESSORA_SCREENSHOTS") + "/settings-remote.png");
        dialog.chkRemote->setChecked(true);
        dialog.EditRemoteAddress->setText("192.168.10.5");
        dialog.EditRemotePort->setText("8080");
        // All three fields are valid here, so the click must accept the dialog without sending any
        // message.
        QTest::mouseClick(dialog.SkinButton3, Qt::LeftButton);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QVERIFY(messages.isEmpty());
        // What the page does not show (public metrics) stays as it was.
        QCOMPARE(dialog.Result().Remote, (RemoteSettings{true, "192.168.10.5", 8080, true}));
    }

    void aBadAddressOrPortIsRefused() {
        // One case for each kind of refusal: an address that is a name, and a port above 65535.
        for (const auto& [address, port] : std::vector<std::pair<QString, QString>>{{"school", "80"}, {"10.0.0.1", "99999"}}) {
            // Cleared inside the loop because init runs only once for the whole slot, not once per
            // case.
            messages.clear();
            TFormPlayerSetting dialog([](QWidget*, const QString&) { return QString(); },
                                      [this](QWidget*, const QString& text) { messages << text; });
            // Each case starts from default settings, so only the typed field can cause the
            // refusal.
            dialog.Load(SystemSettings{}, {"默认"});
            dialog.show();
            dialog.EditRemoteAddress->setText(address);
            dialog.EditRemotePort->setText(port);
            QTest::mouseClick(dialog.SkinButton3, Qt::LeftButton);
            QCOMPARE(messages.size(), 1);
            QVERIFY(messages[0].contains("远程"));
            // A refusal keeps the dialog open with result Rejected, so the user can correct the
            // field and try again.
            QVERIFY(dialog.isVisible());
            QCOMPARE(dialog.result(), int(QDialog::Rejected));
        }
    }
};

QTEST_MAIN(RemoteSettingsDialogTest)
#include "RemoteSettingsDialogTest.moc"
