/*
 * Supplies the editors' real dialog callbacks. Each callback is a lambda that forwards to a Qt
 * standard file dialog or message box titled kApplicationTitle. Platform() returns the filled
 * struct by value, so each editor holds its own copy.
 */
#include "editors/EditorDialogs.h"

#include "settings/SettingsStore.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

namespace tessora {

EditorDialogs EditorDialogs::Platform() {
    EditorDialogs dialogs;
    dialogs.warnAndWait = [](QWidget* parent, const QString& text) {
        QMessageBox::warning(parent, kApplicationTitle, text);
    };
    dialogs.chooseOpenFile = [](QWidget* parent, const QString& title, const QString& folder, const QString& filter) {
        return QFileDialog::getOpenFileName(parent, title, folder, filter);
    };
    dialogs.chooseSaveFile = [](QWidget* parent, const QString& title, const QString& folder, const QString& filter) {
        return QFileDialog::getSaveFileName(parent, title, folder, filter);
    };
    dialogs.chooseFolder = [](QWidget* parent, const QString& folder) {
        // The caption is left empty, so the folder dialog shows Qt's default title.
        return QFileDialog::getExistingDirectory(parent, QString(), folder);
    };
    // Escape and the title-bar close both report the 否 button as clicked, so only an explicit 是
    // gives true.
    dialogs.askYesNo = [](QWidget* parent, const QString& text) {
        QMessageBox box(QMessageBox::Question, kApplicationTitle, text, QMessageBox::NoButton, parent);
        QPushButton* yes = box.addButton(QStringLiteral("是"), QMessageBox::YesRole);
        QPushButton* no = box.addButton(QStringLiteral("否"), QMessageBox::NoRole);
        box.setDefaultButton(no);  // losing work is never the default
        box.setEscapeButton(no);
        box.exec();
        return box.clickedButton() == yes;
    };
    return dialogs;
}

}  // namespace tessora
