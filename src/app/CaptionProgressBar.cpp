/*
 * A progress bar showing a caption of its own over a bar scaled to hundredths of a percent.
 */
#include "app/CaptionProgressBar.h"

#include <algorithm>
#include <cmath>

namespace calvenor {

CaptionProgressBar::CaptionProgressBar(QWidget* parent) : QProgressBar(parent) {
  setRange(0, kSteps);
  setValue(0);
  setTextVisible(true);
  setAlignment(Qt::AlignCenter);
}

void CaptionProgressBar::SetValue(double value) {
  value_ = value;
  const double clamped = std::clamp(value, 0.0, 100.0);
  // kSteps / 100 is 100, so 37.5 becomes step 3750; Value() still returns the unclamped number
  // set.
  setValue(static_cast<int>(std::lround(clamped * (kSteps / 100))));
}

void CaptionProgressBar::SetCaption(const QString& caption) {
  // An unchanged caption skips the repaint.
  if (caption_ == caption) return;
  caption_ = caption;
  update();
}

}  // namespace calvenor
