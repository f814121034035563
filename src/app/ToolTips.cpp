/*
 * Wraps tooltip text at its spaces, and installs an application-wide event filter that shows each
 * tooltip of one window's widgets wrapped. The filter is the window's child, so it is deleted
 * along with the window.
 */
#include "app/ToolTips.h"

#include <QApplication>
#include <QHelpEvent>
#include <QStringList>
#include <QToolTip>

namespace calvenor {

QString WrapToolTip(const QString& text, int line_length) {
  QStringList lines;
  for (const QString& paragraph : text.split(QLatin1Char('\n'))) {
    QString line;
    for (const QString& word : paragraph.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
      // With length 48, a 45-character line followed by a 5-character word would reach 51, so the
      // line is closed and the word starts the next one. An empty line always takes the word,
      // however long it is.
      if (!line.isEmpty() && line.size() + 1 + word.size() > line_length) {
        lines.append(line);
        line.clear();
      }
      if (!line.isEmpty()) line += QLatin1Char(' ');
      line += word;
    }
    lines.append(line);
  }
  return lines.join(QLatin1Char('\n'));
}

namespace {

// Takes the tooltip events of one window's controls and shows their texts wrapped.
class ToolTipWrapper : public QObject {
 public:
  explicit ToolTipWrapper(QWidget& window) : QObject(&window), window_(window) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::ToolTip) return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget == nullptr || widget->window() != &window_ || widget->toolTip().isEmpty()) {
      return false;
    }
    const auto* help = static_cast<QHelpEvent*>(event);
    QToolTip::showText(help->globalPos(), WrapToolTip(widget->toolTip()), widget);
    return true;
  }

 private:
  QWidget& window_;
};

}  // namespace

void WrapToolTipsOf(QWidget& window) {
  if (QCoreApplication::instance() != nullptr) {
    QCoreApplication::instance()->installEventFilter(new ToolTipWrapper(window));
  }
}

}  // namespace calvenor
