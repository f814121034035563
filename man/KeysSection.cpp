// Writes the entries of calvenor(1)'s KEYS section from the window's own list of keyboard
// shortcuts, so that the manual, the Help box and the window's keys cannot drift apart.
#include <QString>
#include <QStringList>
#include <cstdio>

#include "app/WindowShortcuts.h"

namespace {

// Roff takes a backslash as an escape and a dot or quote at the start of a line as a request.
QString RoffText(QString text) {
  text.replace(QLatin1Char('\\'), QStringLiteral("\\e"));
  text.replace(QLatin1Char('-'), QStringLiteral("\\-"));
  if (text.startsWith(QLatin1Char('.')) || text.startsWith(QLatin1Char('\''))) {
    text.prepend(QStringLiteral("\\&"));
  }
  return text;
}

}  // namespace

int main() {
  // The first line is the heading; every other line is "keys: what they do".
  QStringList lines = calvenor::ShortcutList().split(QStringLiteral("\r\n"));
  lines.removeFirst();
  QString roff;
  for (const QString& line : lines) {
    const qsizetype colon = line.indexOf(QStringLiteral(": "));
    if (colon < 0) return 1;
    roff += QStringLiteral(".TP\n.B ") + RoffText(line.left(colon)) + QLatin1Char('\n') +
            RoffText(line.mid(colon + 2)) + QStringLiteral(".\n");
  }
  const QByteArray bytes = roff.toUtf8();
  return std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stdout) ==
                 static_cast<std::size_t>(bytes.size())
             ? 0
             : 1;
}
