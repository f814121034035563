/*
 * Draws the start-up number from a time-of-day seed and opens the home page only on the matching
 * draw.
 */
#include "app/HomePageVisit.h"

#include <QTime>
#include <QUrl>
#include <random>

#include "base/Publisher.h"

namespace calvenor {

int DrawOneToHundred() {
  std::mt19937 generator(
      static_cast<std::mt19937::result_type>(QTime::currentTime().msecsSinceStartOfDay()));
  std::uniform_real_distribution<double> uniform(0.0, 1.0);
  // A value of 0.999 gives 99 plus 1, so 100.
  return static_cast<int>(uniform(generator) * 100) + 1;
}

void HomePageVisit(Shell& shell, int draw) {
  if (draw == kHomePageDraw) shell.OpenUrl(QUrl(QString::fromLatin1(kHomePageUrl)));
}

}  // namespace calvenor
