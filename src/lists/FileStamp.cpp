/*
 * Reads a file's stamp; a missing file gives the default stamp, size and time zero.
 */
#include "lists/FileStamp.h"

#include <QDateTime>
#include <QFileInfo>

namespace tessora {

TFileStamp TFileStamp::Of(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists()) return {};
    return {true, info.size(), info.lastModified().toMSecsSinceEpoch()};
}

}  // namespace tessora
