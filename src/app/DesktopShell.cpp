/*
 * Hands each URL to Qt's desktop services, which open it with the desktop's own handler.
 */
#include "app/DesktopShell.h"

#include <QDesktopServices>

namespace calvenor {

bool DesktopShell::OpenUrl(const QUrl& url) { return QDesktopServices::openUrl(url); }

}  // namespace calvenor
