#pragma once

#include <QPushButton>

namespace calvenor {

// A push button whose caption breaks onto further lines at its spaces when it is wider than
// the button, as the tall narrow "Move Up" and "Move Down" buttons need. text() stays the
// caption as set. Enter and Return press it while it has the focus, as Space does; it is never
// a dialog's default button, so Enter elsewhere presses nothing.
class WrappingPushButton : public QPushButton {
  Q_OBJECT

 public:
  explicit WrappingPushButton(QWidget* parent = nullptr);
  explicit WrappingPushButton(const QString& text, QWidget* parent = nullptr);

  // The caption as drawn: lines joined by "\n".
  QString DrawnCaption() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace calvenor
