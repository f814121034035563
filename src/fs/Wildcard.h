#pragma once

#include <QString>

// File-name wildcards of the folder commands: "*" stands for any run of characters, "?" for
// any one character, letter case is ignored, and "*.*" matches every name, with or without a
// dot. A pattern is only ever matched against names, never handed to the system as a path.
namespace calvenor {

class WildcardPattern {
 public:
  explicit WildcardPattern(const QString& pattern);
  bool Matches(const QString& name) const;

 private:
  QString folded_;
  bool matches_all_ = false;
};

}  // namespace calvenor
