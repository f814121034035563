#include "cli/Terminal.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>

#include "join/JoinCommand.h"

namespace calvenor {

namespace {

constexpr int kBarWidth = 30;
constexpr char kSpinnerFrames[] = "|/-\\";
constexpr char kClearLine[] = "\r\x1b[K";

// Columns of the terminal behind `stream`; 80 when it does not say.
int TerminalColumns(std::FILE* stream) {
  winsize size{};
  if (::ioctl(::fileno(stream), TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  return 80;
}

QString Prefixed(const QString& text) {
  return QString::fromLatin1(kProgramName) + QStringLiteral(": ") + text;
}

}  // namespace

Terminal::Terminal(std::FILE* err, TerminalStyle style) : err_(err), style_(style) {
  if (style_.quiet) style_.progress = false;
}

Terminal::~Terminal() { ClearProgress(); }

void Terminal::PrintLine(const QString& text) {
  ClearProgress();
  const QByteArray bytes = text.toLocal8Bit() + '\n';
  std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), err_);
  std::fflush(err_);
}

void Terminal::Refuse(const QString& text) { PrintLine(Prefixed(PlainLineBreaks(text))); }

void Terminal::Fail(const ErrorReport& report) {
  if (style_.full_reports) {
    PrintLine(QString::fromLatin1(kErrorReportTitle) + QStringLiteral(":\n") +
              PlainLineBreaks(ErrorReportText(report)));
  } else {
    // A description is one line; a stray line break in it must not split the message.
    QString description = PlainLineBreaks(report.description);
    description.replace(QLatin1Char('\n'), QLatin1Char(' '));
    PrintLine(Prefixed(description));
  }
}

void Terminal::Done() {
  if (!style_.quiet) PrintLine(QString::fromLatin1(kDoneMessage));
}

void Terminal::SetProgressValue(double value) {
  value_ = value;
  Draw();
}

void Terminal::SetProgressText(const QString& text) {
  caption_ = text;
  Draw();
}

void Terminal::Draw() {
  if (!style_.progress) return;
  // The engine's idle caption is its sign that the run is over.
  if (caption_.isEmpty() || caption_ == QLatin1String(kIdleProgressText)) {
    ClearProgress();
    return;
  }
  const auto now = std::chrono::steady_clock::now();
  if (now < next_draw_) return;
  next_draw_ = now + style_.redraw_interval;

  QString line;
  if (form_ == ProgressForm::kBar) {
    const int filled = std::clamp(static_cast<int>(value_ / 100.0 * kBarWidth + 0.5), 0, kBarWidth);
    line = QLatin1Char('[') + QString(filled, QLatin1Char('#')) +
           QString(kBarWidth - filled, QLatin1Char(' ')) + QStringLiteral("] ") +
           QString::number(static_cast<int>(value_)).rightJustified(3) + QStringLiteral("%  ");
  } else {
    line = QString(QLatin1Char(kSpinnerFrames[spin_])) + QLatin1Char(' ');
    spin_ = (spin_ + 1) % 4;
  }
  line += caption_;
  // A line longer than the terminal would wrap, and the next redraw could not clear it.
  line.truncate(std::max(TerminalColumns(err_) - 1, 0));
  const QByteArray bytes = kClearLine + line.toLocal8Bit();
  std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), err_);
  std::fflush(err_);
  shown_ = true;
}

void Terminal::ClearProgress() {
  if (!shown_) return;
  std::fputs(kClearLine, err_);
  std::fflush(err_);
  shown_ = false;
  next_draw_ = {};
}

}  // namespace calvenor
