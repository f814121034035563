#include "join/UnionHeader.h"

#include <cstdint>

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
  const char* const data = record.data();
  const std::size_t size = record.size();
  std::size_t commas = 0;
  std::size_t at = 0;
#if defined(__SSE2__)
  const __m128i comma = _mm_set1_epi8(',');
  const __m128i quote = _mm_set1_epi8('"');
  for (; at + 16 <= size; at += 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at));
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(block, quote)) != 0) return std::string_view::npos;
    commas += static_cast<std::size_t>(
        __builtin_popcount(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, comma)))));
  }
#endif
  for (; at < size; ++at) {
    if (data[at] == '"') return std::string_view::npos;
    if (data[at] == ',') ++commas;
  }
  return commas;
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
      cells_(union_size_) {
  for (std::size_t i = 0; i < columns_.size() && in_order_; ++i) in_order_ = columns_[i] == i;
}

void UnionLayout::Append(std::string_view record, ByteBuffer& out) {
  Append(record, in_order_ ? CountCommasWithoutQuotes(record) : std::string_view::npos, out);
}

void UnionLayout::Append(std::string_view record, std::size_t commas, ByteBuffer& out) {
  if (!in_order_) {
    AppendMoved(record, out);
    return;
  }
  const std::size_t width = columns_.size();
  // A record without quotes has a separator at each comma.
  std::size_t last = 0;
  const std::size_t separators = commas < width ? commas : CountSeparators(record, width, last);
  if (separators < width) {
    // No more fields than the header: the missing columns follow as empty fields.
    out += record;
    out.append(union_size_ - separators - 1, ',');
    return;
  }
  out += record.substr(0, last);
  out.append(union_size_ - width, ',');
  out += record.substr(last);
}

void UnionLayout::AppendMoved(std::string_view record, ByteBuffer& out) {
  SplitRecord(record, fields_);
  std::fill(cells_.begin(), cells_.end(), std::string_view());
  std::size_t extra = fields_.size();  // fields past the file's header go after the union's
  for (std::size_t i = 0; i < fields_.size(); ++i) {
    if (i < columns_.size() && columns_[i] < cells_.size()) {
      cells_[columns_[i]] = fields_[i];
    } else if (extra == fields_.size()) {
      extra = i;
    }
  }
  for (std::size_t i = 0; i < cells_.size(); ++i) {
    if (i > 0) out.append(1, ',');
    out += cells_[i];
  }
  for (std::size_t i = extra; i < fields_.size(); ++i) {
    if (i < columns_.size() && columns_[i] < cells_.size()) continue;
    out.append(1, ',');
    out += fields_[i];
  }
}

}  // namespace calvenor
