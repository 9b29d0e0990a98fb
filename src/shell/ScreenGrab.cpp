/*
 * Picks the lock's grab: the X11 one on an xcb display when it can be made, otherwise Qt's.
 */
#include "shell/ScreenGrab.h"

#include <QGuiApplication>

namespace tessora {

std::unique_ptr<ScreenGrab> MakeScreenGrab() {
    if (QGuiApplication::platformName() == QStringLiteral("xcb"))
        if (auto grab = MakeXcbScreenGrab()) return grab;
    return MakeQtScreenGrab();
}

}  // namespace tessora
