// The platform's side of the main window: Qt's message boxes and file dialogs, the outputs, the
// display grab and the system's power-off.
#include "shell/MainForm.h"

#include "editors/EditorDialogs.h"
#include "shell/PasswordQuestion.h"
#include "audio/SoundMixer.h"
#include "settings/SystemPowerOff.h"

#include <QFileDialog>
#include <QMessageBox>

namespace tessora {

// Each member is filled with a Qt-backed behaviour. The window and its dialogs call these function
// objects instead of Qt directly, so what a command shows or asks depends only on what is stored
// here.
MainWindowServices MainWindowServices::Platform() {
    MainWindowServices s;
    s.askPassword = PasswordQuestion;
    // The box is made on the heap and shown without its own event loop, so the call returns at
    // once. WA_DeleteOnClose frees it when the operator closes it.
    s.showMessageWithoutWaiting = [](QWidget* parent, const QString& text) {
        auto* box = new QMessageBox(QMessageBox::Warning, kApplicationTitle, text, QMessageBox::Ok, parent);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->show();
    };
    // QMessageBox::warning runs its own event loop and returns only after the box is closed.
    s.warnAndWait = [](QWidget* parent, const QString& text) {
        QMessageBox::warning(parent, kApplicationTitle, text);
    };
    // A cancelled dialog gives an empty string, which the window's commands take as nothing
    // chosen.
    s.chooseFile = [](QWidget* parent, const QString& folder, const QString& filter) {
        return QFileDialog::getOpenFileName(parent, QStringLiteral("打开文件"), folder, filter);
    };
    s.chooseFolder = [](QWidget* parent, const QString& folder) {
        return QFileDialog::getExistingDirectory(parent, QString(), folder);
    };
    // The button pressed is discarded: OK and Cancel both just close the box.
    s.informAndWait = [](QWidget* parent, const QString& text) {
        QMessageBox::information(parent, kApplicationTitle, text, QMessageBox::Ok | QMessageBox::Cancel);
    };
    s.tellAndWait = [](QWidget* parent, const QString& text) {
        QMessageBox::information(parent, kApplicationTitle, text, QMessageBox::Ok);
    };
    // The device names are read again at each call, not once here.
    s.outputNames = [] { return TSoundMixer::DeviceNames(); };
    s.screenGrab = MakeScreenGrab;
    // MakeSystemPowerOff is called here and its result stored, while screenGrab stores
    // MakeScreenGrab itself.
    s.powerOff = MakeSystemPowerOff();
    s.editorDialogs = EditorDialogs::Platform();
    return s;
}

}  // namespace tessora
