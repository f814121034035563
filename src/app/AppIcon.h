#pragma once

#include <QIcon>

namespace calvenor {

// The sizes, in pixels, at which the icon is shipped.
inline constexpr int kAppIconSizes[] = {16, 32, 48, 64, 128, 256};

// The application's icon, two sheets of rows meeting in one, at every shipped size.
QIcon AppIcon();

}  // namespace calvenor
