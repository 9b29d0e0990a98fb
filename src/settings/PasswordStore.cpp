/*
 * Keeps the administrator password as the value "pass" of a QSettings store: the user's native
 * configuration for "norvane"/"tessora", or the file given as override. Read syncs first so that a
 * value stored by another process is seen. Write makes the folder and the file readable by the
 * owner alone.
 */
#include "settings/PasswordStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

namespace tessora {

namespace {

class UserPasswordStore final : public PasswordStore {
public:
    explicit UserPasswordStore(const QString& fileOverride)
        : settings_(fileOverride.isEmpty()
                        ? std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, "norvane", "tessora")
                        : std::make_unique<QSettings>(fileOverride, QSettings::NativeFormat)) {}

    std::optional<QString> Read() override {
        // sync also reloads what other processes stored; a failed status means nullopt, not an
        // empty password.
        settings_->sync();
        if (settings_->status() != QSettings::NoError) return std::nullopt;
        // A key that was never set gives an invalid QVariant, whose string is empty.
        return settings_->value("pass").toString();
    }

    bool Write(const QString& password) override {
        KeepFolderPrivate();
        settings_->setValue("pass", password);
        settings_->sync();
        if (settings_->status() != QSettings::NoError) return false;
        // Write is false when the file's permissions cannot be narrowed, even though the value was
        // stored.
        return KeepFilePrivate();
    }

private:
    // The password is plain text: nobody but the user may read it or list its folder.
    void KeepFolderPrivate() const {
        const QString folder = QFileInfo(settings_->fileName()).absolutePath();
        QDir().mkpath(folder);
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    bool KeepFilePrivate() const {
        const QString file = settings_->fileName();
        // A file that does not exist counts as kept private.
        return !QFileInfo::exists(file) || QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }

    std::unique_ptr<QSettings> settings_;
};

}  // namespace

std::unique_ptr<PasswordStore> MakeUserPasswordStore(const QString& fileOverride) {
    return std::make_unique<UserPasswordStore>(fileOverride);
}

}  // namespace tessora
