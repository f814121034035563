#include "app/DesktopShell.h"

#include <QDesktopServices>

namespace calvenor {

void DesktopShell::OpenUrl(const QUrl& url) { QDesktopServices::openUrl(url); }

}  // namespace calvenor
