#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// Which names and paths the folder commands accept on this platform. The Windows path limit
// becomes the platform's PATH_MAX (bytes, terminating NUL included); a name is classed by the
// code points of its characters.
namespace calvenor {

inline constexpr qsizetype kPathMax = 4096;

// True when `name` holds a character below 32, "?" or one from 127 to 159 (C1 controls), or a
// lone surrogate. The empty name gives false.
bool HasUnsupportedChars(const QString& name);

// A name as the system gives it, as text, when the folder commands accept it; nothing when it
// holds an unsupported character or bytes that are not valid UTF-8 (they cannot be turned into
// text and back).
std::optional<QString> SupportedNativeName(const QByteArray& name);

// The name as text, or nothing when its bytes are not valid UTF-8.
std::optional<QString> DecodeNativeName(const QByteArray& name);

}  // namespace calvenor
