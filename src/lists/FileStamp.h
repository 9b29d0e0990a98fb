#pragma once
// What a file looked like on disk (there or not, size, time of change): a day list or a sound
// file that failed stays failed until its stamp changes.

#include <QString>
#include <QtGlobal>

namespace tessora {

struct TFileStamp {
    bool exists = false;
    qint64 size = 0;
    qint64 modifiedMs = 0;
    bool operator==(const TFileStamp&) const = default;
    static TFileStamp Of(const QString& path);  // may block on a file system: not on the GUI thread
};

}  // namespace tessora
