#pragma once

#include "commands/Dialogs.h"

namespace calvenor {

// Shell requests through the desktop's own handlers; the outcome is not waited for. Qt says
// false when it finds no program to open the address with (no desktop, no xdg-open).
class DesktopShell : public Shell {
 public:
  bool OpenUrl(const QUrl& url) override;
};

}  // namespace calvenor
