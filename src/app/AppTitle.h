#pragma once

#include <QString>

namespace calvenor {

// The title of every message and input box that names none of its own: the product name,
// shortened word by word from the end until it is at most 40 characters long. A single word
// longer than that is cut at 40 characters.
QString MakeAppTitle(const QString& product_name);

inline constexpr int kAppTitleLimit = 40;

}  // namespace calvenor
