#pragma once
// The administrator password, kept per user apart from the station's settings file.

#include <QString>

#include <memory>
#include <optional>

namespace tessora {

// Where the administrator password lives: per user, surviving between runs.
class PasswordStore {
public:
    virtual ~PasswordStore() = default;
    // nullopt when the store cannot be opened; an empty string when no password was ever stored.
    virtual std::optional<QString> Read() = 0;
    virtual bool Write(const QString& password) = 0;
};

// The user's own configuration ("norvane"/"tessora", value "pass"), readable by the user alone.
// `fileOverride` places it elsewhere (tests).
std::unique_ptr<PasswordStore> MakeUserPasswordStore(const QString& fileOverride = {});

}  // namespace tessora
