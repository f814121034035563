/*
 * Detects a file's encoding from its byte-order mark, maps encoding names and classes, and
 * converts text between bytes and UTF-16 units. UnitDecoder turns chunks of bytes into UTF-16
 * units. It keeps in pending_ any bytes that end a chunk mid-character, so the next Decode call
 * prepends them; Finish must follow the last chunk to flush them. UnitEncoder writes UTF-16 units
 * as UTF-8 or UTF-16LE, holding a high surrogate across calls until its low half arrives; Flush
 * ends it. Undecodable bytes and unpaired surrogates become U+FFFD, except that stray high bytes
 * in an ANSI file are read as Windows-1252.
 */
#include "join/Encoding.h"

#include <array>

namespace calvenor {

// The UTF-32LE mark is tested before UTF-16LE because FF FE also begins it. The second value is
// the mark's length in bytes. file_size guards each read, so at most four bytes of b are looked
// at. With no mark, the file is kAnsi with nothing to skip.
SniffedEncoding SniffEncoding(const unsigned char* b, std::int64_t file_size) {
  if (file_size > 3 && b[0] == 0xFF && b[1] == 0xFE && b[2] == 0 && b[3] == 0) {
    return {Encoding::kUtf32LE, 4};
  }
  if (file_size > 3 && b[0] == 0 && b[1] == 0 && b[2] == 0xFE && b[3] == 0xFF) {
    return {Encoding::kUtf32BE, 4};
  }
  if (file_size > 2 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) {
    return {Encoding::kUtf8Bom, 3};
  }
  if (file_size > 1 && b[0] == 0xFF && b[1] == 0xFE) return {Encoding::kUtf16LE, 2};
  if (file_size > 1 && b[0] == 0xFE && b[1] == 0xFF) return {Encoding::kUtf16BE, 2};
  return {Encoding::kAnsi, 0};
}

EncodingClass ClassOf(Encoding encoding) {
  // Every UTF-16 and UTF-32 encoding falls to the default and counts as Unicode.
  switch (encoding) {
    case Encoding::kAnsi:
      return EncodingClass::kAnsi;
    case Encoding::kUtf8Bom:
      return EncodingClass::kUtf8;
    case Encoding::kWindows1252:
    case Encoding::kLatin1:
      return EncodingClass::kAnsi;  // written as UTF-8, like ANSI text
    default:
      return EncodingClass::kUnicode;
  }
}

bool EncodingByName(const QString& name, Encoding& encoding) {
  // Case, surrounding spaces and underscores are ignored, but hyphens are not: "UTF_8" matches
  // utf8, while "utf 8" matches nothing.
  const QString key = name.trimmed().toLower().remove(QLatin1Char('_'));
  // Both utf-8 spellings mean kAnsi: the bytes are kept as they are rather than converted.
  static const std::pair<const char*, Encoding> kNames[] = {
      {"utf-8", Encoding::kAnsi},
      {"utf8", Encoding::kAnsi},
      {"windows-1252", Encoding::kWindows1252},
      {"cp1252", Encoding::kWindows1252},
      {"latin1", Encoding::kLatin1},
      {"iso-8859-1", Encoding::kLatin1},
      {"utf-16le", Encoding::kUtf16LE},
      {"utf-16be", Encoding::kUtf16BE},
      {"utf-32le", Encoding::kUtf32LE},
      {"utf-32be", Encoding::kUtf32BE},
  };
  for (const auto& [known, value] : kNames) {
    if (key == QLatin1String(known)) {
      encoding = value;
      return true;
    }
  }
  return false;
}

QString InputEncodingNames() {
  return QStringLiteral("utf-8, windows-1252, latin1, utf-16le, utf-16be, utf-32le, utf-32be");
}

OutputForm OutputFormOf(EncodingClass output_class) {
  // Unicode input is written as UTF-16LE; ANSI and UTF-8 input is written as UTF-8.
  return output_class == EncodingClass::kUnicode ? OutputForm::kUtf16LE : OutputForm::kUtf8;
}

std::string EncodeText(const QString& text, OutputForm form) {
  std::string out;
  // A fresh encoder, flushed at the end, so a lone high surrogate at the end of the text becomes
  // U+FFFD.
  UnitEncoder encoder(form);
  encoder.Encode(reinterpret_cast<const char16_t*>(text.utf16()),
                 static_cast<std::size_t>(text.size()), out);
  encoder.Flush(out);
  return out;
}

namespace {

constexpr char16_t kReplacement = 0xFFFD;

// Windows-1252 at 0x80..0x9F; the rest of the upper half is Latin-1.
constexpr std::array<char16_t, 32> kCp1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Values from 0x10000 up are split into a surrogate pair: 0x1F600 less 0x10000 is 0xF600, which
// gives high 0xD800+0x3D and low 0xDC00+0x200.
void AppendCodePoint(char32_t c, std::u16string& units) {
  if (c < 0x10000) {
    units.push_back(static_cast<char16_t>(c));
  } else {
    c -= 0x10000;
    units.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
    units.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
  }
}

// Length of a well-formed UTF-8 sequence starting at `s` (at most `n` bytes available), 0 when
// it is malformed, or -1 when the available bytes are a valid but incomplete start.
int Utf8SequenceLength(const unsigned char* s, std::size_t n) {
  const unsigned char lead = s[0];
  int length;
  // Only the second byte has a narrower range. E0 needs A0 or more, which rules out overlong
  // forms; ED allows at most 9F, which rules out surrogates; F0 needs at least 90; F4 allows at
  // most 8F, which stays within U+10FFFF. Leads C0, C1 and F5 up are never valid.
  unsigned char low = 0x80, high = 0xBF;  // range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  for (int k = 1; k < length; ++k) {
    // Running out of bytes before meeting a bad one means the sequence may still finish in the
    // next chunk.
    if (static_cast<std::size_t>(k) >= n) return -1;
    const unsigned char c = s[k];
    if (k == 1 ? (c < low || c > high) : (c < 0x80 || c > 0xBF)) return 0;
  }
  return length;
}

char32_t Utf8CodePoint(const unsigned char* s, int length) {
  switch (length) {
    case 2:
      // For example, C3 A9 gives (0x03 << 6) | 0x29 = 0xE9.
      return (char32_t(s[0] & 0x1F) << 6) | (s[1] & 0x3F);
    case 3:
      return (char32_t(s[0] & 0x0F) << 12) | (char32_t(s[1] & 0x3F) << 6) | (s[2] & 0x3F);
    default:
      return (char32_t(s[0] & 0x07) << 18) | (char32_t(s[1] & 0x3F) << 12) |
             (char32_t(s[2] & 0x3F) << 6) | (s[3] & 0x3F);
  }
}

}  // namespace

void UnitDecoder::DecodeUtf8(std::string_view bytes, bool final, std::u16string& units) {
  const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  std::size_t i = 0;
  while (i < n) {
    const unsigned char c = s[i];
    if (c < 0x80) {
      units.push_back(c);
      ++i;
      continue;
    }
    const int length = Utf8SequenceLength(s + i, n - i);
    if (length > 0) {
      AppendCodePoint(Utf8CodePoint(s + i, length), units);
      i += static_cast<std::size_t>(length);
      continue;
    }
    // An incomplete sequence at the end of a chunk waits in pending_ for Decode to prepend to the
    // next chunk. With final set, it falls through and its bytes are mapped one by one.
    if (length < 0 && !final) {
      pending_.assign(bytes.substr(i));
      return;
    }
    // Not UTF-8: a legacy ANSI byte, or a malformed byte in a file marked as UTF-8.
    if (encoding_ == Encoding::kAnsi) {
      // Each bad byte is consumed alone, so a broken three-byte sequence gives three units.
      units.push_back(c >= 0xA0 ? char16_t(c) : kCp1252High[c - 0x80]);
    } else {
      units.push_back(kReplacement);
    }
    ++i;
  }
}

void UnitDecoder::Decode(std::string_view bytes, std::u16string& units) {
  // Bytes left over from the last call are joined in front of this chunk, so a character split
  // across chunks decodes whole.
  std::string joined;
  if (!pending_.empty()) {
    joined = std::move(pending_);
    joined.append(bytes);
    pending_.clear();
    bytes = joined;
  }
  const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  switch (encoding_) {
    case Encoding::kAnsi:
    case Encoding::kUtf8Bom:
      DecodeUtf8(bytes, false, units);
      return;
    case Encoding::kUtf16LE:
    case Encoding::kUtf16BE: {
      const bool little = encoding_ == Encoding::kUtf16LE;
      // An odd byte count leaves the last byte for the next chunk: 5 bytes give 2 units and 1
      // pending byte. Surrogates pass through unchecked; the encoder replaces any that are left
      // unpaired.
      const std::size_t whole = n & ~std::size_t{1};
      units.reserve(units.size() + whole / 2);
      for (std::size_t i = 0; i < whole; i += 2) {
        units.push_back(little ? char16_t(s[i] | (s[i + 1] << 8))
                               : char16_t((s[i] << 8) | s[i + 1]));
      }
      pending_.assign(bytes.substr(whole));
      return;
    }
    case Encoding::kWindows1252:
    case Encoding::kLatin1:
      units.reserve(units.size() + n);
      // Every byte maps to exactly one unit, so nothing is ever left pending.
      for (std::size_t i = 0; i < n; ++i) {
        const unsigned char c = s[i];
        units.push_back(c >= 0x80 && c < 0xA0 && encoding_ == Encoding::kWindows1252
                            ? kCp1252High[c - 0x80]
                            : char16_t(c));
      }
      return;
    case Encoding::kUtf32LE:
    case Encoding::kUtf32BE: {
      const bool little = encoding_ == Encoding::kUtf32LE;
      // Up to three trailing bytes wait for the next chunk.
      const std::size_t whole = n & ~std::size_t{3};
      for (std::size_t i = 0; i < whole; i += 4) {
        const char32_t c = little ? char32_t(s[i]) | char32_t(s[i + 1]) << 8 |
                                        char32_t(s[i + 2]) << 16 | char32_t(s[i + 3]) << 24
                                  : char32_t(s[i + 3]) | char32_t(s[i + 2]) << 8 |
                                        char32_t(s[i + 1]) << 16 | char32_t(s[i]) << 24;
        // Values past U+10FFFF and surrogate code points are replaced rather than passed on.
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
          units.push_back(kReplacement);
        } else {
          AppendCodePoint(c, units);
        }
      }
      pending_.assign(bytes.substr(whole));
      return;
    }
  }
}

void UnitDecoder::Finish(std::u16string& units) {
  if (pending_.empty()) return;
  // With final set, DecodeUtf8 cannot defer again, so every pending byte is turned into units
  // here.
  if (encoding_ == Encoding::kAnsi || encoding_ == Encoding::kUtf8Bom) {
    const std::string rest = std::move(pending_);
    pending_.clear();
    DecodeUtf8(rest, true, units);
  } else {
    units.push_back(kReplacement);  // an odd trailing byte or a cut UTF-32 unit
    pending_.clear();
  }
}

void UnitEncoder::AppendCodePoint(char32_t c, std::string& out) {
  // UTF-16LE writes the low byte first, and code points above U+FFFF become a surrogate pair.
  if (form_ == OutputForm::kUtf16LE) {
    auto put = [&out](char16_t u) {
      out.push_back(static_cast<char>(u & 0xFF));
      out.push_back(static_cast<char>(u >> 8));
    };
    if (c < 0x10000) {
      put(static_cast<char16_t>(c));
    } else {
      put(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
      put(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    }
    return;
  }
  // UTF-8 takes 1 to 4 bytes by range: 0xE9 gives C3 A9, and 0x4E2D gives E4 B8 AD.
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

void UnitEncoder::Encode(const char16_t* units, std::size_t count, std::string& out) {
  for (std::size_t i = 0; i < count; ++i) {
    const char16_t u = units[i];
    // A high surrogate held from before, perhaps from the last call, pairs with a low one: D83D
    // then DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
    if (pending_high_ != 0) {
      const char16_t high = pending_high_;
      pending_high_ = 0;
      if (u >= 0xDC00 && u <= 0xDFFF) {
        AppendCodePoint(0x10000 + ((char32_t(high) - 0xD800) << 10) + (u - 0xDC00), out);
        continue;
      }
      // Left unpaired, the high half becomes U+FFFD, and u is then handled on its own below.
      AppendCodePoint(kReplacement, out);
    }
    if (u >= 0xD800 && u <= 0xDBFF) {
      pending_high_ = u;
    } else if (u >= 0xDC00 && u <= 0xDFFF) {
      // A low surrogate with no high one before it.
      AppendCodePoint(kReplacement, out);
    } else {
      AppendCodePoint(u, out);
    }
  }
}

void UnitEncoder::Flush(std::string& out) {
  // A high surrogate still waiting at the end has no partner and becomes U+FFFD.
  if (pending_high_ == 0) return;
  pending_high_ = 0;
  AppendCodePoint(kReplacement, out);
}

}  // namespace calvenor
