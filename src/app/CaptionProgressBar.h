#pragma once

#include <QProgressBar>

namespace calvenor {

// A progress bar with a caption of its own drawn on the bar, and a value from 0 to 100 kept as
// a real number. The caption is shown exactly as set: no "%p" or "%v" is ever substituted,
// so a file name holding a percent sign shows as it is.
class CaptionProgressBar : public QProgressBar {
  Q_OBJECT

 public:
  explicit CaptionProgressBar(QWidget* parent = nullptr);

  void SetValue(double value);
  double Value() const { return value_; }
  void SetCaption(const QString& caption);

  // The caption, as Qt draws it.
  QString text() const override { return caption_; }

 private:
  // The bar moves in hundredths of a percent.
  static constexpr int kSteps = 10000;
  double value_ = 0;
  QString caption_;
};

}  // namespace calvenor
