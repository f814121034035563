#include "join/Utf8Transcoder.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace calvenor {

namespace {

constexpr std::size_t kMinInputSize = 4096;
constexpr std::size_t kMaxInputSize = std::size_t{64} << 10;
constexpr char32_t kReplacement = 0xFFFD;

char* PutCodePoint(char32_t c, char* out) {
  if (c < 0x80) {
    *out++ = static_cast<char>(c);
  } else if (c < 0x800) {
    *out++ = static_cast<char>(0xC0 | (c >> 6));
    *out++ = static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    *out++ = static_cast<char>(0xE0 | (c >> 12));
    *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    *out++ = static_cast<char>(0x80 | (c & 0x3F));
  } else {
    *out++ = static_cast<char>(0xF0 | (c >> 18));
    *out++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    *out++ = static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

std::size_t UnitSize(Encoding encoding) {
  switch (encoding) {
    case Encoding::kUtf16LE:
    case Encoding::kUtf16BE:
      return 2;
    case Encoding::kUtf32LE:
    case Encoding::kUtf32BE:
      return 4;
    default:
      return 1;
  }
}

}  // namespace

const Utf8Transcoder::Table& Utf8Transcoder::TableOf(Encoding encoding) {
  // Each byte value is taken through the general decoder and encoder once, so that the table
  // cannot disagree with them.
  auto build = [](Encoding of) {
    Table table{};
    for (int value = 0; value < 256; ++value) {
      UnitDecoder decoder(of);
      std::u16string units;
      decoder.Decode(std::string(1, static_cast<char>(value)), units);
      decoder.Finish(units);
      UnitEncoder encoder(OutputForm::kUtf8);
      std::string utf8;
      encoder.Encode(units.data(), units.size(), utf8);
      encoder.Flush(utf8);
      std::array<char, 4>& entry = table[static_cast<std::size_t>(value)];
      std::copy(utf8.begin(), utf8.end(), entry.begin());
      entry[3] = static_cast<char>(utf8.size());
    }
    return table;
  };
  static const Table kWindows1252 = build(Encoding::kWindows1252);
  static const Table kLatin1 = build(Encoding::kLatin1);
  return encoding == Encoding::kWindows1252 ? kWindows1252 : kLatin1;
}

Utf8Transcoder::Utf8Transcoder(Encoding encoding)
    : encoding_(encoding), unit_size_(UnitSize(encoding)) {
  if (unit_size_ == 1) table_ = &TableOf(encoding);
}

char* Utf8Transcoder::ConvertSingleByte(const unsigned char*& in, const unsigned char* in_end,
                                        char* out, char* out_end) const {
  const Table& table = *table_;
  while (in < in_end && static_cast<std::size_t>(out_end - out) >= kMaxStep) {
    // Runs of ASCII are copied a block at a time; a block is stored whole and the output
    // advanced only past its ASCII bytes.
#if defined(__SSE2__)
    if (in_end - in >= 16 && out_end - out >= 16) {
      const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out), block);
      const auto high = static_cast<unsigned>(_mm_movemask_epi8(block));
      const unsigned ascii = high == 0 ? 16 : static_cast<unsigned>(__builtin_ctz(high));
      if (ascii > 0) {
        in += ascii;
        out += ascii;
        continue;
      }
    }
#else
    if (in_end - in >= 8 && out_end - out >= 8) {
      std::uint64_t word;
      std::memcpy(&word, in, 8);
      if ((word & 0x8080808080808080u) == 0) {
        std::memcpy(out, in, 8);
        in += 8;
        out += 8;
        continue;
      }
    }
#endif
    const std::array<char, 4>& entry = table[*in++];
    std::memcpy(out, entry.data(), 4);  // room for a step is there; only the count is kept
    out += static_cast<unsigned char>(entry[3]);
  }
  return out;
}

char* Utf8Transcoder::PutUnit(char32_t unit, char* out) {
  if (unit_size_ == 4) {
    const bool valid = unit <= 0x10FFFF && (unit < 0xD800 || unit > 0xDFFF);
    return PutCodePoint(valid ? unit : kReplacement, out);
  }
  if (high_ != 0) {
    const char32_t high = high_;
    high_ = 0;
    if (unit >= 0xDC00 && unit <= 0xDFFF) {
      return PutCodePoint(0x10000 + ((high - 0xD800) << 10) + (unit - 0xDC00), out);
    }
    out = PutCodePoint(kReplacement, out);
  }
  if (unit >= 0xD800 && unit <= 0xDBFF) {
    high_ = static_cast<char16_t>(unit);
    return out;
  }
  if (unit >= 0xDC00 && unit <= 0xDFFF) return PutCodePoint(kReplacement, out);
  return PutCodePoint(unit, out);
}

template <std::size_t kUnit, bool kLittle>
char* Utf8Transcoder::ConvertWide(const unsigned char*& in, const unsigned char* in_end, char* out,
                                  char* out_end) {
  auto decode = [](const unsigned char* unit) {
    char32_t value = 0;
    for (std::size_t k = 0; k < kUnit; ++k)
      value = (value << 8) | unit[kLittle ? kUnit - 1 - k : k];
    return value;
  };
  while (static_cast<std::size_t>(out_end - out) >= kMaxStep) {
    if (partial_size_ > 0) {
      while (partial_size_ < kUnit && in < in_end) partial_[partial_size_++] = *in++;
      if (partial_size_ < kUnit) break;
      partial_size_ = 0;
      out = PutUnit(decode(partial_.data()), out);
      continue;
    }
    if (static_cast<std::size_t>(in_end - in) < kUnit) {
      // A unit cut by the end of the piece waits for the rest of its bytes.
      while (in < in_end) partial_[partial_size_++] = *in++;
      break;
    }
#if defined(__SSE2__)
    if constexpr (kUnit == 2) {
      // Runs of ASCII, eight units at a time: every unit below 0x80 narrows to its low byte.
      const __m128i high_bits = _mm_set1_epi16(static_cast<short>(kLittle ? 0xFF80 : 0x80FF));
      while (high_ == 0 && in_end - in >= 16 && out_end - out >= 16) {
        __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
        const __m128i ascii = _mm_cmpeq_epi16(_mm_and_si128(block, high_bits), _mm_setzero_si128());
        if (_mm_movemask_epi8(ascii) != 0xFFFF) break;
        if constexpr (!kLittle) block = _mm_srli_epi16(block, 8);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(block, block));
        in += 16;
        out += 8;
      }
      if (static_cast<std::size_t>(out_end - out) < kMaxStep || in_end - in < 2) continue;
    }
#endif
    const char32_t value = decode(in);
    in += kUnit;
    if (value < 0x80 && high_ == 0) {
      *out++ = static_cast<char>(value);
    } else {
      out = PutUnit(value, out);
    }
  }
  return out;
}

char* Utf8Transcoder::ConvertSome(const unsigned char*& in, const unsigned char* in_end, char* out,
                                  char* out_end) {
  switch (encoding_) {
    case Encoding::kUtf16LE:
      return ConvertWide<2, true>(in, in_end, out, out_end);
    case Encoding::kUtf16BE:
      return ConvertWide<2, false>(in, in_end, out, out_end);
    case Encoding::kUtf32LE:
      return ConvertWide<4, true>(in, in_end, out, out_end);
    case Encoding::kUtf32BE:
      return ConvertWide<4, false>(in, in_end, out, out_end);
    default:
      return ConvertSingleByte(in, in_end, out, out_end);
  }
}

char* Utf8Transcoder::FinishInto(char* out) {
  // A cut unit is one U+FFFD, after the one for a high surrogate still waiting.
  if (partial_size_ > 0) {
    partial_size_ = 0;
    out = PutUnit(kReplacement, out);
  }
  if (high_ != 0) {
    high_ = 0;
    out = PutCodePoint(kReplacement, out);
  }
  return out;
}

std::size_t Utf8Transcoder::Read(FileHandle& file, char* out, std::size_t size) {
  // Reads as large as the caller's, within bounds: a join that reads many files side by side
  // asks little of each.
  if (input_.empty()) input_.resize(std::clamp(size, kMinInputSize, kMaxInputSize));
  char* to = out;
  char* const end = out + size;
  for (;;) {
    const std::size_t carried =
        std::min(carry_end_ - carry_at_, static_cast<std::size_t>(end - to));
    std::memcpy(to, carry_.data() + carry_at_, carried);
    to += carried;
    carry_at_ += carried;
    if (to == end) break;
    if (in_at_ == in_end_) {
      // What is converted is handed out before the file is read again (a stream may wait).
      if (to != out || finished_) break;
      in_at_ = 0;
      in_end_ = file.Read(reinterpret_cast<char*>(input_.data()), input_.size());
      if (in_end_ == 0) {
        finished_ = true;
        carry_at_ = 0;
        carry_end_ = static_cast<std::size_t>(FinishInto(carry_.data()) - carry_.data());
        continue;
      }
    }
    const unsigned char* in = input_.data() + in_at_;
    const unsigned char* const in_end = input_.data() + in_end_;
    to = ConvertSome(in, in_end, to, end);
    if (in != in_end && static_cast<std::size_t>(end - to) < kMaxStep) {
      // Less room than a step takes: the next step is converted aside and handed out in parts.
      carry_at_ = 0;
      carry_end_ = static_cast<std::size_t>(
          ConvertSome(in, in_end, carry_.data(), carry_.data() + kMaxStep) - carry_.data());
    }
    in_at_ = static_cast<std::size_t>(in - input_.data());
  }
  return static_cast<std::size_t>(to - out);
}

void Utf8Transcoder::Convert(std::string_view bytes, std::string& out) {
  const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
  const unsigned char* const in_end = in + bytes.size();
  do {
    // Room for every byte to become three, and for the steps and blocks the loops need.
    const std::size_t before = out.size();
    out.resize(before + 3 * static_cast<std::size_t>(in_end - in) + kMaxStep + 16);
    char* const to = ConvertSome(in, in_end, out.data() + before, out.data() + out.size());
    out.resize(static_cast<std::size_t>(to - out.data()));
  } while (in != in_end);
}

void Utf8Transcoder::Finish(std::string& out) {
  char rest[kMaxStep];
  out.append(rest, static_cast<std::size_t>(FinishInto(rest) - rest));
}

}  // namespace calvenor
