#include "join/UnionHeader.h"

#include <cstdint>

namespace calvenor {

void SplitRecord(std::string_view record, std::vector<std::string_view>& fields) {
  fields.clear();
  std::size_t start = 0;
  bool quoted = false;   // inside a quoted field
  bool at_start = true;  // the next character starts a field
  for (std::size_t i = 0; i < record.size(); ++i) {
    const char c = record[i];
    if (quoted) {
      if (c == '"') {
        if (i + 1 < record.size() && record[i + 1] == '"') {
          ++i;
        } else {
          quoted = false;
        }
      }
      continue;
    }
    if (c == ',') {
      fields.push_back(record.substr(start, i - start));
      start = i + 1;
      at_start = true;
      continue;
    }
    if (c == '"' && at_start) quoted = true;
    at_start = false;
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

}  // namespace calvenor
