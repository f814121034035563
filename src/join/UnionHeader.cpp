#include "join/UnionHeader.h"

#include <cstdint>
#include <cstring>

#include "join/ByteCopy.h"
#include "join/ShortRecords.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace calvenor {

namespace {

// The comma that ends the field starting at `start`, or npos when it runs to the record's end.
// A quote opens a quoted field only at the start of a field; inside one, two quotes stand for
// one; the rest of a field after its closing quote is plain text.
std::size_t FieldEnd(std::string_view record, std::size_t start) {
  std::size_t at = start;
  if (at < record.size() && record[at] == '"') {
    ++at;
    for (;;) {
      const std::size_t quote = record.find('"', at);
      if (quote == std::string_view::npos) return quote;  // unclosed: the field runs to the end
      if (quote + 1 < record.size() && record[quote + 1] == '"') {
        at = quote + 2;
        continue;
      }
      at = quote + 1;
      break;
    }
  }
  return record.find(',', at);
}

// How many separators `record` holds, counting no further than `limit`; `last` is set to where
// the last one counted is.
std::size_t CountSeparators(std::string_view record, std::size_t limit, std::size_t& last) {
  std::size_t found = 0;
  std::size_t start = 0;
  while (found < limit) {
    const std::size_t end = FieldEnd(record, start);
    if (end == std::string_view::npos) break;
    ++found;
    last = end;
    start = end + 1;
  }
  return found;
}

// The commas of `record`, or npos when it holds a quote (its commas may be inside fields).
std::size_t CountCommasWithoutQuotes(std::string_view record) {
  const int commas = CountDelimitersWithin(record.data(), record.size(), ',');
  return commas < 0 ? std::string_view::npos : static_cast<std::size_t>(commas);
}

// Calls `found` with the place of each comma of `record`, in order, until it returns false;
// 16 bytes a step, the last few bytes as the record's last 16 where the record is that long.
template <class Found>
[[gnu::always_inline]] inline void ForEachComma(std::string_view record, Found found) {
  const char* const data = record.data();
  const std::size_t size = record.size();
  std::size_t at = 0;
#if defined(__SSE2__)
  const __m128i comma = _mm_set1_epi8(',');
  for (; at + 16 <= size; at += 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at));
    auto commas = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, comma)));
    for (; commas != 0; commas &= commas - 1) {
      if (!found(at + static_cast<std::size_t>(__builtin_ctz(commas)))) return;
    }
  }
  if (at < size && size >= 16) {
    // The rest, shorter than a block: the record's last 16 bytes, without those already seen.
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + size - 16));
    const unsigned seen = (1u << (16 - (size - at))) - 1;
    auto commas = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, comma))) & ~seen;
    for (; commas != 0; commas &= commas - 1) {
      if (!found(size - 16 + static_cast<std::size_t>(__builtin_ctz(commas)))) return;
    }
    return;
  }
#endif
  for (; at < size; ++at) {
    if (data[at] == ',' && !found(at)) return;
  }
}

// The fields of a record without quotes: every comma separates two.
void SplitAtCommas(std::string_view record, std::vector<std::string_view>& fields) {
  fields.clear();
  std::size_t start = 0;
  ForEachComma(record, [&](std::size_t at) {
    fields.push_back(record.substr(start, at - start));
    start = at + 1;
    return true;
  });
  fields.push_back(record.substr(start));
}

// Where the fields of a record without quotes begin, for a record of at most kMaxQuickFields
// fields: `starts[i]` is where field i begins, and `starts[count]` is one past the record's end
// (field i ends one byte before `starts[i + 1]`, at its comma). Returns the number of fields,
// never more than kMaxQuickFields however many commas there are. The boundaries go to a fixed
// array on the stack, so moving the fields of a record allocates nothing.
constexpr std::size_t kMaxQuickFields = 64;

std::size_t FindCommaFields(std::string_view record, std::uint32_t* starts) {
  std::size_t found = 1;
  starts[0] = 0;
  ForEachComma(record, [&](std::size_t at) {
    starts[found++] = static_cast<std::uint32_t>(at + 1);
    return found < kMaxQuickFields;
  });
  starts[found] = static_cast<std::uint32_t>(record.size() + 1);
  return found;
}

}  // namespace

void SplitRecord(std::string_view record, std::vector<std::string_view>& fields) {
  fields.clear();
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = FieldEnd(record, start);
    if (end == std::string_view::npos) break;
    fields.push_back(record.substr(start, end - start));
    start = end + 1;
  }
  fields.push_back(record.substr(start));
}

std::string FieldValue(std::string_view field) {
  if (field.size() < 2 || field.front() != '"') return std::string(field);
  std::string value;
  const std::size_t end = field.back() == '"' ? field.size() - 1 : field.size();
  for (std::size_t i = 1; i < end; ++i) {
    value += field[i];
    if (field[i] == '"' && i + 1 < end && field[i + 1] == '"') ++i;
  }
  return value;
}

std::string DescribeHeaderDifference(std::string_view first, std::string_view header) {
  UnionHeader of_first, of_header;
  of_first.Add(first);
  of_header.Add(header);
  // Names past the first occurrence are shown once for each.
  auto only_in = [](const UnionHeader& a, const UnionHeader& b) {
    std::string names;
    for (const auto& key : a.columns_) {
      if (b.index_.count(key) > 0) continue;
      if (!names.empty()) names += ", ";
      names += key.first;
    }
    return names;
  };
  const std::string extra = only_in(of_header, of_first);
  const std::string missing = only_in(of_first, of_header);
  if (extra.empty() && missing.empty()) return "same columns in another order";
  std::string text;
  if (!extra.empty()) text += "extra: " + extra;
  if (!missing.empty()) text += (text.empty() ? "" : "; ") + std::string("missing: ") + missing;
  return text;
}

std::vector<UnionHeader::Key> UnionHeader::Keys(std::string_view header) const {
  std::vector<std::string_view> fields;
  SplitRecord(header, fields);
  std::vector<Key> keys;
  std::map<std::string, int> seen;
  for (const std::string_view field : fields) {
    std::string name = FieldValue(field);
    const int occurrence = seen[name]++;
    keys.emplace_back(std::move(name), occurrence);
  }
  return keys;
}

void UnionHeader::Add(std::string_view header) {
  for (Key& key : Keys(header)) {
    if (index_.count(key) > 0) continue;
    index_.emplace(key, columns_.size());
    columns_.push_back(std::move(key));
  }
}

std::vector<std::size_t> UnionHeader::Map(std::string_view header) const {
  std::vector<std::size_t> map;
  for (const Key& key : Keys(header)) {
    const auto found = index_.find(key);
    map.push_back(found == index_.end() ? SIZE_MAX : found->second);
  }
  return map;
}

std::string UnionHeader::Record() const {
  std::string record;
  for (std::size_t i = 0; i < columns_.size(); ++i) {
    if (i > 0) record += ',';
    const std::string& name = columns_[i].first;
    if (name.find_first_of(",\"\r\n") == std::string::npos) {
      record += name;
      continue;
    }
    record += '"';
    for (const char c : name) {
      if (c == '"') record += '"';
      record += c;
    }
    record += '"';
  }
  return record;
}

UnionLayout::UnionLayout(const UnionHeader& header, std::string_view file_header)
    : columns_(header.Map(file_header)),
      union_size_(header.size()),
      in_order_(!columns_.empty() && columns_.size() <= union_size_),
      source_(union_size_, std::string_view::npos) {
  for (std::size_t i = 0; i < columns_.size(); ++i) {
    in_order_ = in_order_ && columns_[i] == i;
    if (columns_[i] < union_size_) {
      source_[columns_[i]] = i;
    } else {
      unplaced_.push_back(i);
    }
  }
}

void UnionLayout::Append(std::string_view record, ByteBuffer& out) {
  Append(record, CountCommasWithoutQuotes(record), out);
}

void UnionLayout::Append(std::string_view record, std::size_t commas, ByteBuffer& out) {
  if (!in_order_) {
    AppendMoved(record, commas, out);
    return;
  }
  const std::size_t width = columns_.size();
  // A record without quotes has a separator at each comma.
  std::size_t last = 0;
  const std::size_t separators = commas < width ? commas : CountSeparators(record, width, last);
  if (separators < width) {
    // No more fields than the header: the missing columns follow as empty fields.
    out += record;
    if (separators + 1 < union_size_) out.append(union_size_ - separators - 1, ',');
    return;
  }
  out += record.substr(0, last);
  out.append(union_size_ - width, ',');
  out += record.substr(last);
}

void UnionLayout::AppendMovedQuick(std::string_view record, ByteBuffer& out) {
  std::uint32_t starts[kMaxQuickFields + 1];
  const std::size_t count = FindCommaFields(record, starts);
  const char* const data = record.data();
  // Every byte of the record at most once, a comma before every union column but the first
  // and before every field that goes after them: an upper bound, the exact size is committed.
  // 16 more let a short field go as one 16-byte move, its bytes past the field overwritten by
  // what follows or left past the committed end.
  const std::size_t size = record.size();
  char* const begin = out.Room(size + union_size_ + count + 16);
  char* to = begin;
  auto put = [&](std::size_t field) {
    const std::size_t start = starts[field];
    const std::size_t length = starts[field + 1] - 1 - start;
    if (length <= 16 && start + 16 <= size) {
      std::memcpy(to, data + start, 16);  // the 16 bytes read lie within the record
    } else {
      CopyBytes(to, data + start, length);
    }
    to += length;
  };
  // The bytes written may alias the members, which are read through locals: no reloads.
  const std::size_t* const source = source_.data();
  const std::size_t union_size = union_size_;
  for (std::size_t column = 0; column < union_size; ++column) {
    if (column > 0) *to++ = ',';
    if (source[column] < count) put(source[column]);
  }
  for (const std::size_t field : unplaced_) {
    if (field >= count) continue;
    *to++ = ',';
    put(field);
  }
  for (std::size_t field = columns_.size(); field < count; ++field) {
    *to++ = ',';
    put(field);
  }
  out.Commit(static_cast<std::size_t>(to - begin));
}

void UnionLayout::AppendMoved(std::string_view record, std::size_t commas, ByteBuffer& out) {
  // A record without quotes whose fields fit the fixed array, and whose offsets fit 32 bits,
  // takes the quick way.
  if (commas < kMaxQuickFields && record.size() < UINT32_MAX) {
    AppendMovedQuick(record, out);
    return;
  }
  if (commas == std::string_view::npos) {
    SplitRecord(record, fields_);
  } else {
    SplitAtCommas(record, fields_);
  }
  const std::size_t count = fields_.size();
  // Fields past the file's header, and those of its columns the union lacks, go after the
  // union's columns, each after a comma.
  std::size_t total = union_size_ > 0 ? union_size_ - 1 : 0;
  for (const std::size_t field : source_) {
    if (field < count) total += fields_[field].size();
  }
  for (const std::size_t field : unplaced_) {
    if (field < count) total += 1 + fields_[field].size();
  }
  for (std::size_t field = columns_.size(); field < count; ++field) {
    total += 1 + fields_[field].size();
  }
  char* to = out.Room(total);
  auto put = [&to](std::string_view field) {
    std::memcpy(to, field.data(), field.size());
    to += field.size();
  };
  for (std::size_t column = 0; column < union_size_; ++column) {
    if (column > 0) *to++ = ',';
    if (source_[column] < count) put(fields_[source_[column]]);
  }
  for (const std::size_t field : unplaced_) {
    if (field >= count) continue;
    *to++ = ',';
    put(fields_[field]);
  }
  for (std::size_t field = columns_.size(); field < count; ++field) {
    *to++ = ',';
    put(fields_[field]);
  }
  out.Commit(total);
}

}  // namespace calvenor
