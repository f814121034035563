// Natural order is a strict total order: no name sorts before itself, two names compare the
// other way round when swapped, only equal names compare equal, and it is transitive. Numbers
// that differ in value sort by value whatever their leading zeros.
#include <vector>

#include "FuzzSupport.h"
#include "fs/NaturalOrder.h"

using namespace calvenor;
using namespace calvenor::fuzz;

namespace {

int Sign(int value) { return (value > 0) - (value < 0); }

// Up to seven names, split at FF, made mostly of digits, zeros and letters in both cases.
std::vector<QString> Names(std::string_view bytes) {
  std::vector<QString> names;
  for (std::size_t start = 0; names.size() < 7;) {
    const std::size_t end = std::min(bytes.find('\xFF', start), bytes.size());
    names.push_back(
        TextFrom(bytes.substr(start, end - start), u"00129aAbB._ \u00E9\u00C9\u00DF\u0660"));
    if (end == bytes.size()) break;
    start = end + 1;
  }
  return names;
}

std::string Pair(const QString& a, const QString& b) { return Hex(a) + "\n" + Hex(b); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput input(data, size);
  const std::uint32_t first = input.Word() % 100000;
  const std::uint32_t second = input.Word() % 100000;
  const std::uint8_t zeros = input.Byte();
  const std::vector<QString> names = Names(input.Rest());

  for (const QString& a : names) {
    Check(NaturalCompare(a, a) == 0, "a name ties with itself", Hex(a));
    for (const QString& b : names) {
      const int ab = Sign(NaturalCompare(a, b));
      Check(ab == -Sign(NaturalCompare(b, a)), "swapped names compare the other way", Pair(a, b));
      Check((ab == 0) == (a == b), "only equal names tie", Pair(a, b));
      for (const QString& c : names) {
        if (ab < 0 && NaturalCompare(b, c) < 0) {
          Check(NaturalCompare(a, c) < 0, "the order is transitive", Pair(a, b) + "\n" + Hex(c));
        }
      }
    }
  }

  if (first != second && !names.empty()) {
    // Text around the numbers, without digits that would join them.
    QString around = names.front();
    around.removeIf([](QChar c) { return c.isDigit(); });
    const QString a = around + QString(zeros % 4, u'0') + QString::number(first) + around;
    const QString b = around + QString(zeros / 4 % 4, u'0') + QString::number(second) + around;
    Check(NaturalLess(a, b) == (first < second), "numbers sort by value", Pair(a, b));
  }
  return 0;
}
