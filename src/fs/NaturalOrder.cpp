#include "fs/NaturalOrder.h"

#include <QList>
#include <algorithm>

namespace calvenor {
namespace {

bool IsAsciiDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

// Compares the digit runs that start at a[i] and b[j] by value and moves both indexes past
// them. Leading zeros do not count here ("007" equals "7"); the final tie-break orders them.
int CompareNumbers(const QString& a, qsizetype& i, const QString& b, qsizetype& j) {
  while (i < a.size() && a[i] == QLatin1Char('0')) ++i;
  while (j < b.size() && b[j] == QLatin1Char('0')) ++j;
  qsizetype end_a = i;
  qsizetype end_b = j;
  while (end_a < a.size() && IsAsciiDigit(a[end_a])) ++end_a;
  while (end_b < b.size() && IsAsciiDigit(b[end_b])) ++end_b;
  int result = 0;
  if (end_a - i != end_b - j) {
    result = end_a - i < end_b - j ? -1 : 1;
  } else {
    for (qsizetype k = 0; k < end_a - i && result == 0; ++k) {
      if (a[i + k] != b[j + k]) result = a[i + k] < b[j + k] ? -1 : 1;
    }
  }
  i = end_a;
  j = end_b;
  return result;
}

// Exact order by code point, so that the order is the same as that of the UTF-8 bytes.
int CompareExactly(const QString& a, const QString& b) {
  const auto ua = a.toUcs4();
  const auto ub = b.toUcs4();
  const auto [pa, pb] = std::mismatch(ua.begin(), ua.end(), ub.begin(), ub.end());
  if (pa == ua.end()) return pb == ub.end() ? 0 : -1;
  if (pb == ub.end()) return 1;
  return *pa < *pb ? -1 : 1;
}

}  // namespace

int NaturalCompare(const QString& a, const QString& b) {
  qsizetype i = 0;
  qsizetype j = 0;
  while (i < a.size() && j < b.size()) {
    if (IsAsciiDigit(a[i]) && IsAsciiDigit(b[j])) {
      if (const int by_value = CompareNumbers(a, i, b, j); by_value != 0) return by_value;
      continue;
    }
    const char16_t ca = a[i].toCaseFolded().unicode();
    const char16_t cb = b[j].toCaseFolded().unicode();
    if (ca != cb) return ca < cb ? -1 : 1;
    ++i;
    ++j;
  }
  if (i < a.size()) return 1;
  if (j < b.size()) return -1;
  return CompareExactly(a, b);
}

}  // namespace calvenor
