#include "join/FirstRecord.h"

#include <algorithm>
#include <vector>

#include "join/LineScanner.h"

namespace calvenor {

namespace {

constexpr std::size_t kReadSize = std::size_t{64} << 10;

void Keep(FirstRecord& record, const char* data, std::size_t count, FieldLayoutCounter* counter) {
  if (counter != nullptr) counter->Feed(data, count);
  record.length += static_cast<std::int64_t>(count);
  if (record.text.size() < FirstRecord::kKeep) {
    record.text.append(data, std::min(count, FirstRecord::kKeep - record.text.size()));
  }
}

// Reads from `offset` into `bytes`. A stream keeps what is read, so that the copy that follows
// still reads it from its first byte.
std::size_t ReadPart(FileHandle& file, std::vector<char>& bytes, std::int64_t offset) {
  if (file.seekable()) return file.ReadAt(bytes.data(), bytes.size(), offset);
  return file.PeekAt(bytes.data(), bytes.size(), offset);
}

// Keeps the part of the record that `units` holds, through `keep` (which takes units); true
// when the record ends there. `used` is what was taken, the terminator included.
template <class Unit, class Sink>
bool TakePart(LineScanner& lines, Unit* units, std::size_t count, bool cr_lines, std::size_t& used,
              Sink keep) {
  static const Unit kCr = '\r';
  if (cr_lines) CrToLf(units, count);
  const LineScanner::Piece piece = lines.Take(units, count);
  if (piece.held_cr) keep(&kCr, 1);
  keep(units, piece.length);
  used = piece.used;
  return piece.ended;
}

}  // namespace

void FieldLayoutCounter::Feed(const char* data, std::size_t size) {
  static constexpr char kDelimiters[] = {',', ';', '\t', '|'};
  for (std::size_t i = 0; i < size; ++i) {
    const char c = data[i];
    if (state_ == State::kQuoted) {
      if (c == '"') state_ = State::kQuoteInQuoted;
      continue;
    }
    if (state_ == State::kQuoteInQuoted) {
      if (c == '"') {  // a doubled quote inside the field
        state_ = State::kQuoted;
        continue;
      }
      state_ = State::kUnquoted;
    } else if (c == '"' && state_ == State::kFieldStart) {
      state_ = State::kQuoted;
      continue;
    }
    state_ = State::kUnquoted;
    for (std::size_t k = 0; k < 4; ++k) {
      if (c == kDelimiters[k]) {
        ++counts_[k];
        state_ = State::kFieldStart;
      }
    }
  }
}

FieldLayout FieldLayoutCounter::Layout() const {
  static constexpr char kDelimiters[] = {',', ';', '\t', '|'};
  const std::int64_t* most = std::max_element(counts_, counts_ + 4);
  if (*most == 0 || std::count(counts_, counts_ + 4, *most) > 1) {
    return FieldLayout{.delimiter = ',', .fields = static_cast<int>(counts_[0] + 1)};
  }
  const auto k = static_cast<std::size_t>(most - counts_);
  return FieldLayout{.delimiter = kDelimiters[k], .fields = static_cast<int>(counts_[k] + 1)};
}

FirstRecord ReadFirstRecord(FileHandle& file, const SniffedEncoding& sniffed, bool records,
                            std::int64_t start, bool layout) {
  FirstRecord record;
  FieldLayoutCounter counter_storage;
  FieldLayoutCounter* counter = layout ? &counter_storage : nullptr;
  LineScanner lines(records);
  std::vector<char> bytes(kReadSize);
  std::int64_t offset = start < 0 ? sniffed.mark_size : start;
  const bool raw = sniffed.encoding == Encoding::kAnsi || sniffed.encoding == Encoding::kUtf8Bom;
  UnitDecoder decoder(sniffed.encoding);
  UnitEncoder encoder(OutputForm::kUtf8);
  std::u16string units;
  std::string encoded;
  auto keep_bytes = [&](const char* data, std::size_t count) {
    Keep(record, data, count, counter);
  };
  auto keep_units = [&](const char16_t* data, std::size_t count) {
    encoded.clear();
    encoder.Encode(data, count, encoded);
    Keep(record, encoded.data(), encoded.size(), counter);
  };
  bool ended = false;
  for (;;) {
    const std::size_t got = ReadPart(file, bytes, offset);
    if (got > 0) record.empty_file = false;
    std::size_t used = 0;
    if (raw) {
      if (got == 0) break;
      ended = TakePart(lines, bytes.data(), got, sniffed.cr_lines, used, keep_bytes);
      offset += static_cast<std::int64_t>(used);
    } else {
      units.clear();
      if (got == 0) {
        decoder.Finish(units);
      } else {
        decoder.Decode(std::string_view(bytes.data(), got), units);
      }
      offset += static_cast<std::int64_t>(got);
      ended = TakePart(lines, units.data(), units.size(), sniffed.cr_lines, used, keep_units);
      if (got == 0) break;
    }
    // A decoded record is only compared, so reading stops once enough of it is kept.
    if (ended ||
        (!raw && !layout && record.length >= static_cast<std::int64_t>(FirstRecord::kKeep))) {
      break;
    }
  }
  // A CR at the very end of the file is text; a decoded one follows what the encoder holds.
  if (!ended && lines.TakeHeldCrAtEnd()) {
    if (raw) {
      keep_bytes("\r", 1);
    } else {
      keep_units(u"\r", 1);
    }
  }
  encoded.clear();
  encoder.Flush(encoded);
  Keep(record, encoded.data(), encoded.size(), counter);
  if (raw) record.end = offset;
  if (counter != nullptr) record.layout = counter->Layout();
  return record;
}

}  // namespace calvenor
