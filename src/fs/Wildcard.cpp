#include "fs/Wildcard.h"

namespace calvenor {

WildcardPattern::WildcardPattern(const QString& pattern)
    : folded_(pattern.toCaseFolded()),
      matches_all_(pattern == QLatin1String("*.*") || pattern == QLatin1String("*")) {}

bool WildcardPattern::Matches(const QString& name) const {
  if (matches_all_) return true;
  const QString text = name.toCaseFolded();
  // Greedy match that backs up to the last "*" on a mismatch; linear for typical patterns.
  qsizetype p = 0;
  qsizetype t = 0;
  qsizetype star = -1;
  qsizetype star_text = 0;
  while (t < text.size()) {
    // A "*" of the pattern is always a wildcard, even against a "*" in the name.
    if (p < folded_.size() && folded_[p] != QLatin1Char('*') &&
        (folded_[p] == QLatin1Char('?') || folded_[p] == text[t])) {
      ++p;
      ++t;
    } else if (p < folded_.size() && folded_[p] == QLatin1Char('*')) {
      star = p++;
      star_text = t;
    } else if (star >= 0) {
      p = star + 1;
      t = ++star_text;
    } else {
      return false;
    }
  }
  while (p < folded_.size() && folded_[p] == QLatin1Char('*')) ++p;
  return p == folded_.size();
}

}  // namespace calvenor
