#pragma once

#include <QIcon>

namespace calvenor {

// The application's icon, drawn at start-up: two sheets of rows meeting in one.
QIcon AppIcon();

}  // namespace calvenor
