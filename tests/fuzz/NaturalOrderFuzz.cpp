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

// Names made mostly of digits, zeros and letters in both cases, now and then any UTF-16 unit.
std::vector<QString> Names(std::string_view bytes) {
  static constexpr char16_t kChars[] = {u'0',      u'0',      u'1',      u'2',     u'9', u'a',
                                        u'A',      u'b',      u'B',      u'.',     u'_', u' ',
                                        u'\u00E9', u'\u00C9', u'\u00DF', u'\u0660'};
  std::vector<QString> names(1);
  for (std::size_t i = 0; i < bytes.size() && names.size() <= 6; ++i) {
    const auto b = static_cast<std::uint8_t>(bytes[i]);
    if (b == 0xFF) {
      names.emplace_back();
    } else if (b >= 0xF8 && i + 2 < bytes.size()) {
      names.back().append(QChar(static_cast<char16_t>(static_cast<std::uint8_t>(bytes[i + 1]) << 8 |
                                                      static_cast<std::uint8_t>(bytes[i + 2]))));
      i += 2;
    } else {
      names.back().append(QChar(kChars[b % std::size(kChars)]));
    }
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
