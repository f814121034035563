#include "cli/CliHost.h"

#include <unistd.h>

#include <atomic>

namespace calvenor {

namespace {

std::atomic<bool> stop_requested{false};

constexpr int kBarWidth = 30;
constexpr auto kDrawInterval = std::chrono::milliseconds(100);

}  // namespace

CliHost::CliHost(QStringList entries, JoinDirection direction, SeparatorChoice separator,
                 QString output_folder, std::FILE* err)
    : entries_(std::move(entries)),
      direction_(direction),
      separator_(std::move(separator)),
      output_folder_(std::move(output_folder)),
      err_(err),
      bar_(::isatty(::fileno(err)) == 1) {}

CliHost::~CliHost() { ClearBar(); }

void CliHost::RequestStop() { stop_requested.store(true); }

bool CliHost::StopRequested() { return stop_requested.load(); }

void CliHost::ResetStop() { stop_requested.store(false); }

bool CliHost::Checkpoint() {
  DrawBar(false);
  return !stop_requested.load();
}

void CliHost::SetProgressValue(double value) {
  value_ = value;
  DrawBar(false);
}

void CliHost::SetProgressText(const QString& text) {
  caption_ = text;
  DrawBar(false);
}

void CliHost::DrawBar(bool force) {
  if (!bar_) return;
  const auto now = std::chrono::steady_clock::now();
  if (!force && now < next_draw_) return;
  next_draw_ = now + kDrawInterval;
  const int filled = static_cast<int>(value_ / 100.0 * kBarWidth + 0.5);
  const QString bar =
      QString(filled, QLatin1Char('#')) + QString(kBarWidth - filled, QLatin1Char(' '));
  const QString line = QStringLiteral("\r\x1b[K[") + bar + QStringLiteral("] ") +
                       QString::number(static_cast<int>(value_)).rightJustified(3) +
                       QStringLiteral("%  ") + caption_.left(60);
  std::fputs(line.toLocal8Bit().constData(), err_);
  std::fflush(err_);
  bar_shown_ = true;
}

void CliHost::ClearBar() {
  if (!bar_shown_) return;
  std::fputs("\r\x1b[K", err_);
  std::fflush(err_);
  bar_shown_ = false;
}

void CliHost::ShowMessage(const QString& text) {
  ClearBar();
  std::fprintf(err_, "%s\n", PlainLineBreaks(text).toLocal8Bit().constData());
  std::fflush(err_);
}

void CliHost::ReportError(const ErrorReport& report) {
  ClearBar();
  std::fprintf(err_, "%s:\n%s\n", kErrorReportTitle,
               PlainLineBreaks(ErrorReportText(report)).toLocal8Bit().constData());
  std::fflush(err_);
}

}  // namespace calvenor
