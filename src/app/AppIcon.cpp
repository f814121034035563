#include "app/AppIcon.h"

// The resources live in a static library; they are registered by name before their first use.
static void RegisterIconResources() { Q_INIT_RESOURCE(icons); }

namespace calvenor {

QIcon AppIcon() {
  RegisterIconResources();
  // The sizes rendered from resources/icons/calvenor.svg, the same files as the installed icon.
  QIcon icon;
  for (int side : kAppIconSizes) {
    icon.addFile(QStringLiteral(":/icons/hicolor/%1x%1/apps/calvenor.png").arg(side));
  }
  return icon;
}

}  // namespace calvenor
