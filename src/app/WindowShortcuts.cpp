/*
 * A single table of shortcuts serves three users. AddShortcuts makes one QShortcut for each entry
 * that names a push button and has it click that button. ShortcutKeysOf looks up the key text of
 * one button. ShortcutList writes every entry into the Help text, including keys handled elsewhere
 * that carry no button and no key sequences.
 */
#include "app/WindowShortcuts.h"

#include <QAbstractButton>
#include <QKeySequence>
#include <QShortcut>
#include <QStringList>
#include <span>

namespace calvenor {

namespace {

// keys is empty for the entries whose button is nullptr; those entries appear only in the Help
// text.
struct Shortcut {
  const char* keys_text;  // as the Help message shows the keys
  const char* what;
  const char* button;  // the push button it presses; nullptr for a key the list handles
  QList<QKeySequence> keys;
};

// A function-local static, built on first use, because QList and QKeySequence cannot be constexpr.
std::span<const Shortcut> Shortcuts() {
  // Keypad Enter counts as Return.
  static const Shortcut kShortcuts[] = {
      {"F1", "Help", "PushButton3", {QKeySequence(Qt::Key_F1)}},
      {"Ctrl+O", "Add CSV File(s)", "PushButton1", {QKeySequence(Qt::CTRL | Qt::Key_O)}},
      {"Ctrl+Shift+O",
       "Add All CSV File(s) In Folder",
       "PushButton4",
       {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O)}},
      {"Ctrl+Return",
       "Start Joining",
       "PushButton2",
       {QKeySequence(Qt::CTRL | Qt::Key_Return),
        QKeySequence(Qt::ControlModifier | Qt::KeypadModifier | Qt::Key_Enter)}},
      {"Ctrl+Up", "Move Up", "PushButton5", {QKeySequence(Qt::CTRL | Qt::Key_Up)}},
      {"Ctrl+Down", "Move Down", "PushButton8", {QKeySequence(Qt::CTRL | Qt::Key_Down)}},
      {"Delete", "remove the selected file from the list", nullptr, {}},
      {"Ctrl+Z", "undo the last change to the list", nullptr, {}},
      {"Ctrl+Shift+Z", "redo it", nullptr, {}},
      {"Ctrl+Q", "quit", nullptr, {}},
      {"Enter or Space", "press the button that has the focus", nullptr, {}},
  };
  return kShortcuts;
}

}  // namespace

QString ShortcutKeysOf(const QString& button) {
  for (const Shortcut& shortcut : Shortcuts()) {
    // Entries without a button are skipped, and the first entry that names the button wins.
    if (shortcut.button != nullptr && button == QLatin1String(shortcut.button)) {
      return QString::fromLatin1(shortcut.keys_text);
    }
  }
  return QString();
}

void AddShortcuts(QWidget& window) {
  for (const Shortcut& shortcut : Shortcuts()) {
    if (shortcut.button == nullptr) continue;
    // findChild searches every descendant of the window by object name.
    auto* button = window.findChild<QAbstractButton*>(QString::fromLatin1(shortcut.button));
    // Q_ASSERT only acts in debug builds; a release build skips a missing button instead of
    // stopping.
    Q_ASSERT(button != nullptr);
    if (button == nullptr) continue;
    // Parented to the window, so it is destroyed along with the window.
    auto* key = new QShortcut(&window);
    key->setKeys(shortcut.keys);
    // WindowShortcut makes the key work while the window is active, whichever child has the focus.
    key->setContext(Qt::WindowShortcut);
    // A held key runs the command once.
    key->setAutoRepeat(false);
    // click() does nothing on a disabled button, so the key obeys the same enabled state as the
    // button.
    QObject::connect(key, &QShortcut::activated, button, &QAbstractButton::click);
  }
}

QString ShortcutList() {
  QStringList lines{QStringLiteral("Keyboard shortcuts:")};
  for (const Shortcut& shortcut : Shortcuts()) {
    lines.append(QString::fromLatin1(shortcut.keys_text) + QStringLiteral(": ") +
                 QString::fromLatin1(shortcut.what));
  }
  // "\r\n" goes between lines only, with none after the last.
  return lines.join(QStringLiteral("\r\n"));
}

}  // namespace calvenor
