/*
 * Takes the file name from a path with either slash kind, and the name's extension lowercased with
 * its dot.
 */
#include "lists/FileNames.h"

#include <algorithm>

namespace tessora {

QString FileNameOf(const QString& path) {
    // With no separator both searches give -1, so the whole path is the name.
    const qsizetype cut = std::max(path.lastIndexOf('/'), path.lastIndexOf('\\'));
    return path.mid(cut + 1);
}

QString LowerExtension(const QString& path) {
    const QString name = FileNameOf(path);
    const qsizetype dot = name.lastIndexOf('.');
    return dot < 0 ? QString() : name.mid(dot).toLower();
}

}  // namespace tessora
