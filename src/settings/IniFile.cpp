/*
 * Keeps an INI file as its raw GBK lines, decoding a line only to search it and encoding only the
 * lines it writes, so comments, blank lines and unknown keys stay in place and in order. A read
 * finds the section case-insensitively, then the key among the lines up to the next section
 * header. A write rewrites the key's line, inserts a new one after the section's last non-blank
 * line, or appends a new section at the end. Load or Parse comes first; Serialize joins the lines
 * with the line end found by Parse.
 */
#include "settings/IniFile.h"

#include "lists/FileError.h"
#include "lists/GbkText.h"

#include <QFileInfo>

namespace tessora {

void TIniFile::Load(const QString& path) {
    // A missing file counts as an empty one: every read then gives its fallback, and Save creates
    // the file.
    if (!QFileInfo::exists(path)) {
        Parse({});
        return;
    }
    Parse(ReadWholeFile(path));
}

void TIniFile::Parse(const QByteArray& gbkText) {
    // CRLF when the text holds any CRLF or has no LF at all (an empty file gets "\r\n"); LF only
    // when there are LFs and no CRLF.
    newline_ = gbkText.contains("\r\n") || !gbkText.contains('\n') ? "\r\n" : "\n";
    lines_ = SplitTextLines(gbkText);
}

QString TIniFile::LineText(qsizetype i) const { return DecodeGbk(lines_.at(i)); }

// "  [ Remote ] ; note" gives "Remote", since text after the first ']' is dropped; "[Remote" with
// no ']' is no section at all.
std::optional<QString> TIniFile::SectionName(const QString& line) {
    const QString trimmed = line.trimmed();
    if (!trimmed.startsWith('[')) return std::nullopt;
    const qsizetype close = trimmed.indexOf(']');
    if (close < 0) return std::nullopt;
    return trimmed.mid(1, close - 1).trimmed();
}

// The '=' must follow at least one character, so "=x" is no pair. One matching pair of quotes is
// stripped: `Name = "a b"` gives "a b", while `'a"` stays as it is.
std::optional<std::pair<QString, QString>> TIniFile::KeyValue(const QString& line) {
    const QString trimmed = line.trimmed();
    if (trimmed.startsWith(';') || trimmed.startsWith('[')) return std::nullopt;
    const qsizetype equals = trimmed.indexOf('=');
    if (equals <= 0) return std::nullopt;
    QString value = trimmed.mid(equals + 1).trimmed();
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.mid(1, value.size() - 2);
    return std::pair{trimmed.left(equals).trimmed(), value};
}

// The first matching header wins; a repeated section further down is never read or written.
qsizetype TIniFile::FindSection(const QString& section) const {
    for (qsizetype i = 0; i < lines_.size(); ++i) {
        const auto name = SectionName(LineText(i));
        if (name && name->compare(section, Qt::CaseInsensitive) == 0) return i;
    }
    return -1;
}

// Returns the next header's index, or lines_.size() when the section runs to the end.
qsizetype TIniFile::SectionEnd(qsizetype sectionLine) const {
    qsizetype i = sectionLine + 1;
    while (i < lines_.size() && !SectionName(LineText(i))) ++i;
    return i;
}

qsizetype TIniFile::FindKey(qsizetype sectionLine, const QString& key) const {
    const qsizetype end = SectionEnd(sectionLine);
    for (qsizetype i = sectionLine + 1; i < end; ++i) {
        const auto pair = KeyValue(LineText(i));
        if (pair && pair->first.compare(key, Qt::CaseInsensitive) == 0) return i;
    }
    return -1;
}

std::optional<QString> TIniFile::Read(const QString& section, const QString& key) const {
    const qsizetype sectionLine = FindSection(section);
    if (sectionLine < 0) return std::nullopt;
    const qsizetype keyLine = FindKey(sectionLine, key);
    if (keyLine < 0) return std::nullopt;
    // The line parsed as a pair inside FindKey, so dereferencing the optional here cannot fail.
    return KeyValue(LineText(keyLine))->second;
}

QString TIniFile::ReadString(const QString& section, const QString& key, const QString& fallback) const {
    return Read(section, key).value_or(fallback);
}

int TIniFile::ReadInteger(const QString& section, const QString& key, int fallback) const {
    const auto text = Read(section, key);
    if (!text) return fallback;
    bool ok = false;
    // Text that is not wholly an integer, such as "12abc", or one out of int range gives the
    // fallback.
    const int value = text->toInt(&ok);
    return ok ? value : fallback;
}

bool TIniFile::ReadBool(const QString& section, const QString& key, bool fallback) const {
    const auto text = Read(section, key);
    if (!text) return fallback;
    bool ok = false;
    const long long value = text->toLongLong(&ok);
    // "0" is false and any other integer is true ("2" included); "yes" gives the fallback.
    return ok ? value != 0 : fallback;
}

void TIniFile::Write(const QString& section, const QString& key, const QString& value) {
    // A value is one line: a line break inside it would split the key in two.
    QString oneLine = value;
    oneLine.replace('\r', ' ').replace('\n', ' ');
    // The key is written as the caller spells it, so a stored "Skin" that FindKey matches becomes
    // "skin".
    const QByteArray line = EncodeGbk(key + "=" + oneLine);
    qsizetype sectionLine = FindSection(section);
    if (sectionLine < 0) {
        lines_ << EncodeGbk("[" + section + "]") << line;
        return;
    }
    const qsizetype keyLine = FindKey(sectionLine, key);
    if (keyLine >= 0) {
        // The whole line is replaced, so any quotes or spacing of the old value are lost.
        lines_[keyLine] = line;
        return;
    }
    // After the section's last non-blank line, so blank lines between sections stay between them.
    qsizetype insertAt = SectionEnd(sectionLine);
    while (insertAt - 1 > sectionLine && lines_.at(insertAt - 1).trimmed().isEmpty()) --insertAt;
    // With the header at 0, a key at 1, a blank at 2 and the next header at 3, insertAt backs up
    // from 3 to 2. In a section with no keys it stops just below the header.
    lines_.insert(insertAt, line);
}

void TIniFile::WriteInteger(const QString& section, const QString& key, int value) {
    Write(section, key, QString::number(value));
}

void TIniFile::WriteBool(const QString& section, const QString& key, bool value) {
    Write(section, key, value ? "1" : "0");
}

QByteArray TIniFile::Serialize() const {
    QByteArray out;
    // Every line, the last one included, ends with the line end.
    for (const QByteArray& line : lines_) out += line + newline_;
    return out;
}

void TIniFile::Save(const QString& path) const { WriteFileAtomically(path, Serialize()); }

}  // namespace tessora
