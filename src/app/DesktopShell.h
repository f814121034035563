#pragma once

#include "commands/Dialogs.h"

namespace calvenor {

// Shell requests through the desktop's own handlers; the outcome is not waited for.
class DesktopShell : public Shell {
 public:
  void OpenUrl(const QUrl& url) override;
};

}  // namespace calvenor
