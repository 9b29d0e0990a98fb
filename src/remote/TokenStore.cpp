/*
 * Keeps remote-access tokens as salted SHA-256 hashes in a tab-separated file, one entry per line:
 * name, scope, creation time, hex salt and hex hash. MakeToken returns the plain token once,
 * together with the entry to store. FindToken later hashes a presented token with each entry's
 * salt to find its match. ReadTokens skips lines that do not parse, and WriteTokens replaces the
 * file through QSaveFile with owner-only permissions.
 */
#include "remote/TokenStore.h"

#include "lists/FileError.h"
#include "lists/TabRecord.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QStringList>

namespace tessora {

namespace {

constexpr int kSaltBytes = 16;
constexpr int kTokenBytes = 32;
constexpr int kMaxNameLength = 64;
constexpr int kFieldCount = 5;

QByteArray RandomBytes(int count) {
    QByteArray bytes(count, Qt::Uninitialized);
    QRandomGenerator* system = QRandomGenerator::system();
    // One draw from the system generator per byte, keeping only its low eight bits.
    for (int i = 0; i < count; ++i) bytes[i] = char(system->generate() & 0xff);
    return bytes;
}

QByteArray HashOf(const QByteArray& salt, const QByteArray& token) {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(salt);
    hash.addData(token);
    return hash.result();
}

bool SameBytes(const QByteArray& a, const QByteArray& b) {
    if (a.size() != b.size()) return false;
    unsigned char difference = 0;
    // XORs every byte pair and ORs the results instead of returning at the first difference, so
    // the loop runs the same length for any two arrays of equal size.
    for (qsizetype i = 0; i < a.size(); ++i) difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    return difference == 0;
}

std::optional<TokenEntry> ParseEntry(const QString& line) {
    // Splits on the tab character; a line with any other number of fields is dropped whole.
    const QStringList fields = line.split(QLatin1Char(0x09));
    if (fields.size() != kFieldCount || !IsTokenName(fields[0])) return std::nullopt;
    const auto scope = TokenScopeFromName(fields[1]);
    QDateTime created = QDateTime::fromString(fields[2], Qt::ISODate);
    const QByteArray salt = QByteArray::fromHex(fields[3].toLatin1());
    const QByteArray hash = QByteArray::fromHex(fields[4].toLatin1());
    // 32 is the SHA-256 digest length in bytes; a bad scope, time, salt or hash drops the whole
    // line rather than keeping part of it.
    if (!scope || !created.isValid() || salt.size() != kSaltBytes || hash.size() != 32) return std::nullopt;
    return TokenEntry{fields[0], *scope, created.toUTC(), salt, hash};
}

}  // namespace

QString TokenScopeName(TokenScope scope) {
    return scope == TokenScope::Control ? QStringLiteral("control") : QStringLiteral("status");
}

std::optional<TokenScope> TokenScopeFromName(const QString& name) {
    if (name == QLatin1String("status")) return TokenScope::Status;
    if (name == QLatin1String("control")) return TokenScope::Control;
    return std::nullopt;
}

bool IsTokenName(const QString& name) {
    if (name.isEmpty() || name.size() > kMaxNameLength) return false;
    for (const QChar c : name)
        if (c.isSpace() || c.category() == QChar::Other_Control || c.category() == QChar::Other_Format) return false;
    return true;
}

std::vector<TokenEntry> ReadTokens(const QString& path) {
    // A missing file means no tokens, not an error; a file that exists but cannot be read still
    // raises through ReadWholeFile.
    if (!QFileInfo::exists(path)) return {};
    std::vector<TokenEntry> tokens;
    // A file ending in a newline leaves an empty last piece, which ParseEntry drops like any other
    // malformed line.
    for (const QString& line : QString::fromUtf8(ReadWholeFile(path)).split('\n'))
        if (auto entry = ParseEntry(line)) tokens.push_back(std::move(*entry));
    return tokens;
}

void WriteTokens(const QString& path, const std::vector<TokenEntry>& tokens) {
    QByteArray contents;
    for (const TokenEntry& t : tokens)
        contents += (TabRecord({t.Name, TokenScopeName(t.Scope), t.Created.toUTC().toString(Qt::ISODate),
                                QString::fromLatin1(t.Salt.toHex()), QString::fromLatin1(t.Hash.toHex())}) +
                     '\n')
                        .toUtf8();
    // A folder at the path is reported with its own message before QSaveFile tries to open it.
    if (QFileInfo(path).isDir()) throw EFileError(path, "Is a folder, not a file");
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) throw EFileError(path, file.errorString());
    // The temporary file is closed to others before anything is in it, and is renamed in place.
    if (!file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        throw EFileError(path, "Cannot make the file private: " + file.errorString());
    // The existing file is replaced only by commit; a short write skips the commit and throws,
    // leaving the old file in place.
    if (file.write(contents) != contents.size() || !file.commit()) throw EFileError(path, file.errorString());
}

NewToken MakeToken(const QString& name, TokenScope scope, const QDateTime& created) {
    // 32 random bytes in base64url without padding give a 43-character token; this ASCII text, not
    // the raw bytes, is what gets hashed.
    const QByteArray token =
        RandomBytes(kTokenBytes).toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    const QByteArray salt = RandomBytes(kSaltBytes);
    // The plain token exists only in this return value; the stored entry keeps the salt and hash
    // alone.
    return {QString::fromLatin1(token), TokenEntry{name, scope, created.toUTC(), salt, HashOf(salt, token)}};
}

std::optional<TokenEntry> FindToken(const std::vector<TokenEntry>& tokens, const QByteArray& token) {
    std::optional<TokenEntry> found;
    for (const TokenEntry& entry : tokens)
        if (SameBytes(HashOf(entry.Salt, token), entry.Hash) && !found) found = entry;
    return found;
}

}  // namespace tessora
