#pragma once

#include <QPushButton>

namespace calvenor {

// A push button whose caption breaks onto further lines at its spaces when it is wider than
// the button, as the tall narrow "Move Up" and "Move Down" buttons need. text() stays the
// caption as set.
class WrappingPushButton : public QPushButton {
  Q_OBJECT

 public:
  using QPushButton::QPushButton;

  // The caption as drawn: lines joined by "\n".
  QString DrawnCaption() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace calvenor
