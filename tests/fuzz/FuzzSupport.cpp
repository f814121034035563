/*
 * Shared helpers for the fuzz targets: a cursor over the fuzzer's bytes, cutters that turn a
 * length into piece sizes, a text builder, an in-memory file, hex dumps for failure reports, and a
 * strict Unicode reference. Byte, Word and Take all advance the same cursor, so the order a target
 * calls them in decides which bytes steer the run and which become data. StrictDecode hands each
 * encoding family to its own strict decoder and gives nothing on any malformed input, while
 * EncodeCodePoints and EncodingOfForm lay code points out in an output form and name the encoding
 * that reads them back.
 */
#include "FuzzSupport.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <random>

namespace calvenor::fuzz {

std::uint8_t FuzzInput::Byte() {
  // At the end nothing moves and 0 comes back, so steering bytes missing from a short input all
  // read as zero.
  if (size_ == 0) return 0;
  --size_;
  return static_cast<std::uint8_t>(*data_++);
}

std::uint32_t FuzzInput::Word() {
  std::uint32_t word = 0;
  // The first byte taken is the most significant: the bytes 01 02 followed by the end give
  // 0x01020000.
  for (int i = 0; i < 4; ++i) word = word << 8 | Byte();
  return word;
}

std::string_view FuzzInput::Take(std::size_t count) {
  // Clamped to what remains, so Rest takes everything and any later Take gives an empty view.
  count = std::min(count, size_);
  const std::string_view taken(data_, count);
  data_ += count;
  size_ -= count;
  return taken;
}

std::vector<std::size_t> PieceSizes(std::uint32_t cut_key, std::size_t total,
                                    std::size_t max_piece) {
  // Keys that differ only in bit 0 seed the same sequence; that bit only chooses the limit on the
  // next line.
  std::minstd_rand random(cut_key | 1);
  const std::size_t limit = (cut_key & 1) != 0 ? std::min<std::size_t>(max_piece, 3) : max_piece;
  std::vector<std::size_t> sizes;
  while (total > 0) {
    // Each draw is 1 to limit, and the max keeps a max_piece of 0 working as 1. The last piece is
    // clipped to what is left: 10 bytes under a limit of 3 may cut as 2, 3, 1, 3, 1. A total of 0
    // gives no pieces.
    const std::size_t piece = std::min(total, 1 + random() % std::max<std::size_t>(limit, 1));
    sizes.push_back(piece);
    total -= piece;
  }
  return sizes;
}

std::size_t BufferSize(std::uint8_t byte, std::size_t default_size) {
  const std::size_t sizes[] = {1, 2, 7, 64, default_size};
  // Five sizes, so the byte is taken mod 5: 3 and 8 both pick 64, while 4 and 9 pick the default.
  return sizes[byte % std::size(sizes)];
}

std::vector<std::size_t> FixedPieces(std::size_t total, std::size_t size) {
  std::vector<std::size_t> sizes;
  // For example, 10 bytes in pieces of 4 give 4, 4, 2.
  for (; total > 0; total -= std::min(total, size)) sizes.push_back(std::min(total, size));
  return sizes;
}

QString TextFrom(std::string_view bytes, std::u16string_view alphabet) {
  QString text;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto b = static_cast<std::uint8_t>(bytes[i]);
    // The escape needs two bytes after it; an F8 or higher among the last two bytes falls through
    // to the alphabet instead. F8 12 34 gives U+1234, and any unit can come out this way, lone
    // surrogates included.
    if (b >= 0xF8 && i + 2 < bytes.size()) {
      text.append(QChar(static_cast<char16_t>(static_cast<std::uint8_t>(bytes[i + 1]) << 8 |
                                              static_cast<std::uint8_t>(bytes[i + 2]))));
      i += 2;
    } else {
      text.append(QChar(alphabet[b % alphabet.size()]));
    }
  }
  return text;
}

FileHandle MemoryFile(std::string_view bytes) {
  // One file for the whole process, rewritten in place: its pages stay, which spares the page
  // faults of a new quarter-megabyte file on every run.
  static const int fd = ::memfd_create("calvenor-fuzz", MFD_CLOEXEC);
  Check(fd >= 0, "memfd_create works");
  for (std::size_t at = 0; at < bytes.size();) {
    // pwrite may write less than asked, so the loop carries on from where it stopped.
    const ssize_t put = ::pwrite(fd, bytes.data() + at, bytes.size() - at, static_cast<off_t>(at));
    Check(put > 0, "writing the in-memory file works");
    at += static_cast<std::size_t>(put);
  }
  // Writes start at offset 0 over the last run's content, so the cut drops whatever was left from
  // a longer earlier file.
  Check(::ftruncate(fd, static_cast<off_t>(bytes.size())) == 0, "the in-memory file can be cut");
  return FileHandle::Open(QStringLiteral("/proc/self/fd/%1").arg(fd), FileHandle::Mode::kRead);
}

void Fail(const char* property, std::string_view detail) {
  // The detail view need not end in a null, so its length is passed explicitly.
  std::fprintf(stderr, "\n*** Property broken: %s\n%.*s\n", property,
               static_cast<int>(detail.size()), detail.data());
  std::abort();
}

std::string Hex(std::string_view bytes) {
  std::string text;
  char cell[4];
  for (const char c : bytes) {
    // Two hex digits, a space and the terminator fill the four cells exactly.
    std::snprintf(cell, sizeof cell, "%02X ", static_cast<unsigned char>(c));
    text += cell;
  }
  return text;
}

std::string Hex(const std::u16string& units) {
  std::string text;
  char cell[6];
  for (const char16_t u : units) {
    std::snprintf(cell, sizeof cell, "%04X ", static_cast<unsigned>(u));
    text += cell;
  }
  return text;
}

std::string Hex(const QString& text) {
  return Hex(std::u16string(reinterpret_cast<const char16_t*>(text.utf16()),
                            static_cast<std::size_t>(text.size())));
}

namespace {

bool IsScalar(char32_t c) { return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF); }

// UTF-8 read by its lead byte's bit pattern, then the shortest-form, range and surrogate rules.
std::optional<std::u32string> StrictUtf8(std::string_view bytes) {
  std::u32string out;
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    int extra;
    char32_t c;
    if (lead < 0x80) {
      extra = 0;
      c = lead;
    } else if ((lead & 0xE0) == 0xC0) {
      extra = 1;
      c = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
      extra = 2;
      c = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
      extra = 3;
      c = lead & 0x07;
    } else {
      return std::nullopt;
    }
    // All continuation bytes must lie before the end: with 3 bytes, a lead at index 1 needing 2
    // more is cut short.
    if (i + static_cast<std::size_t>(extra) >= bytes.size()) return std::nullopt;  // cut short
    for (int k = 1; k <= extra; ++k) {
      const auto next = static_cast<unsigned char>(bytes[i + static_cast<std::size_t>(k)]);
      if ((next & 0xC0) != 0x80) return std::nullopt;
      c = c << 6 | (next & 0x3F);
    }
    static constexpr char32_t kShortest[] = {0, 0x80, 0x800, 0x10000};
    // C0 80 builds 0, below 0x80, and is rejected as overlong; F4 90 80 80 builds 0x110000 and
    // fails IsScalar.
    if (c < kShortest[extra] || !IsScalar(c)) return std::nullopt;
    out.push_back(c);
    i += static_cast<std::size_t>(extra) + 1;
  }
  return out;
}

std::optional<std::u32string> StrictUtf16(std::string_view bytes, bool little) {
  // An odd byte count leaves a partial unit.
  if (bytes.size() % 2 != 0) return std::nullopt;
  std::u16string units;
  for (std::size_t i = 0; i < bytes.size(); i += 2) {
    const auto a = static_cast<unsigned char>(bytes[i]);
    const auto b = static_cast<unsigned char>(bytes[i + 1]);
    units.push_back(static_cast<char16_t>(little ? (b << 8 | a) : (a << 8 | b)));
  }
  std::u32string out;
  for (std::size_t i = 0; i < units.size(); ++i) {
    const char16_t u = units[i];
    if (u >= 0xDC00 && u <= 0xDFFF) return std::nullopt;
    if (u >= 0xD800 && u <= 0xDBFF) {
      if (i + 1 == units.size() || units[i + 1] < 0xDC00 || units[i + 1] > 0xDFFF) {
        return std::nullopt;
      }
      // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600.
      out.push_back(0x10000 + ((char32_t(u) - 0xD800) << 10) + (units[i + 1] - 0xDC00));
      ++i;
    } else {
      out.push_back(u);
    }
  }
  return out;
}

std::optional<std::u32string> StrictUtf32(std::string_view bytes, bool little) {
  if (bytes.size() % 4 != 0) return std::nullopt;
  std::u32string out;
  for (std::size_t i = 0; i < bytes.size(); i += 4) {
    char32_t c = 0;
    for (int k = 0; k < 4; ++k) {
      const auto step = static_cast<std::size_t>(k);
      // Little-endian reads the four bytes from i + 3 down to i, so the value is always assembled
      // most significant first.
      const std::size_t at = little ? i + 3 - step : i + step;
      c = c << 8 | static_cast<unsigned char>(bytes[at]);
    }
    if (!IsScalar(c)) return std::nullopt;
    out.push_back(c);
  }
  return out;
}

}  // namespace

std::optional<std::u32string> StrictDecode(std::string_view bytes, Encoding encoding) {
  switch (encoding) {
    case Encoding::kAnsi:
    case Encoding::kUtf8Bom:
      return StrictUtf8(bytes);
    case Encoding::kUtf16LE:
    case Encoding::kUtf16BE:
      return StrictUtf16(bytes, encoding == Encoding::kUtf16LE);
    case Encoding::kUtf32LE:
    case Encoding::kUtf32BE:
      return StrictUtf32(bytes, encoding == Encoding::kUtf32LE);
    case Encoding::kWindows1252:
    case Encoding::kLatin1:
      // These have no strict reference, so they get nothing, the same answer as malformed input.
      break;
  }
  return std::nullopt;
}

std::string EncodeCodePoints(const std::u32string& code_points, OutputForm form) {
  std::string out;
  auto put16 = [&out](char32_t u) {
    out.push_back(static_cast<char>(u & 0xFF));
    out.push_back(static_cast<char>(u >> 8));
  };
  for (const char32_t c : code_points) {
    if (form == OutputForm::kUtf16LE) {
      if (c < 0x10000) {
        put16(c);
      } else {
        // U+1F600 minus 0x10000 is 0xF600, which splits into D83D and DE00, each written low byte
        // first.
        put16(0xD800 | (c - 0x10000) >> 10);
        put16(0xDC00 | ((c - 0x10000) & 0x3FF));
      }
    } else if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else {
      // The payload bits, six at a time from the end, below a lead byte that tells the length.
      const int extra = c < 0x800 ? 1 : c < 0x10000 ? 2 : 3;
      static constexpr unsigned kLead[] = {0, 0xC0, 0xE0, 0xF0};
      // U+00E9 needs one extra byte: the lead is C0 | 0xE9 >> 6 = C3, and the loop then writes 80
      // | 0x29 = A9.
      out.push_back(static_cast<char>(kLead[extra] | c >> (6 * extra)));
      for (int k = extra - 1; k >= 0; --k) {
        out.push_back(static_cast<char>(0x80 | ((c >> (6 * k)) & 0x3F)));
      }
    }
  }
  return out;
}

Encoding EncodingOfForm(OutputForm form) {
  // The UTF-8 form reads back as kUtf8Bom, which StrictDecode handles as plain UTF-8.
  return form == OutputForm::kUtf16LE ? Encoding::kUtf16LE : Encoding::kUtf8Bom;
}

}  // namespace calvenor::fuzz
