#pragma once

#include "commands/Dialogs.h"

namespace calvenor {

// The window's dialogs: the commands' dialogs plus the "Application Error" box of the error
// reports, so that tests replace every modal window through one object.
class AppDialogs : public Dialogs {
 public:
  // A modal box titled "Application Error" with the warning icon and an OK button.
  virtual void ErrorBox(const QString& text) = 0;
  // A plain message like Message, with `details` below it in a smaller type and, when
  // `folder_button` is not empty, a button of that caption beside OK. True when that button
  // closed the box.
  virtual bool MessageWithDetails(const QString& text, const QString& details,
                                  const QString& folder_button) = 0;
};

}  // namespace calvenor
