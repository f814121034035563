/*
 * Shortens a product name into the title used by the program's boxes.
 */
#include "app/AppTitle.h"

namespace calvenor {

QString MakeAppTitle(const QString& product_name) {
  QString title = product_name;
  while (title.size() > kAppTitleLimit) {
    const qsizetype space = title.lastIndexOf(QLatin1Char(' '));
    // Each pass drops the last space and the word after it; a 45-character name whose last space
    // sits at 38 becomes 38 characters.
    title = space < 0 ? title.left(kAppTitleLimit) : title.left(space);
  }
  return title;
}

}  // namespace calvenor
