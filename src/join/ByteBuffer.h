#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

namespace calvenor {

// An allocator whose vectors grow without clearing what they add (a plain value-initialising
// resize writes every byte once before the first read overwrites it).
template <class T>
struct UnsetAllocator : std::allocator<T> {
  template <class U>
  struct rebind {
    using other = UnsetAllocator<U>;
  };
  UnsetAllocator() = default;
  template <class U>
  explicit UnsetAllocator(const UnsetAllocator<U>&) noexcept {}
  template <class U>
  void construct(U* at) noexcept {
    ::new (static_cast<void*>(at)) U;
  }
  template <class U, class... Args>
  void construct(U* at, Args&&... args) {
    ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
  }
};

// A read buffer: its bytes are set by the reads that fill it.
using ReadBuffer = std::vector<char, UnsetAllocator<char>>;

// The bytes an output gathers before they are written. Unlike std::string, growing leaves the new
// bytes unset, so that a writer can make room once and then fill it in place (a whole row of a
// horizontal join, or text widened as it is copied) without paying to clear it first.
class ByteBuffer {
 public:
  std::size_t size() const { return size_; }
  std::size_t capacity() const { return capacity_; }
  bool empty() const { return size_ == 0; }
  char* data() { return data_.get(); }
  const char* data() const { return data_.get(); }
  // Where the next byte goes; write up to capacity() and then move the end with SetEnd.
  char* end() { return data_.get() + size_; }
  void SetEnd(char* at) { size_ = static_cast<std::size_t>(at - data_.get()); }
  char back() const { return data_[size_ - 1]; }
  char& operator[](std::size_t at) { return data_[at]; }
  operator std::string_view() const { return std::string_view(data_.get(), size_); }

  void reserve(std::size_t capacity) {
    if (capacity <= capacity_) return;
    auto grown = std::make_unique_for_overwrite<char[]>(capacity);
    if (size_ > 0) std::memcpy(grown.get(), data_.get(), size_);
    data_ = std::move(grown);
    capacity_ = capacity;
  }
  void clear() { size_ = 0; }
  // Growing leaves the new bytes unset.
  void resize(std::size_t size) {
    if (size > capacity_) reserve(std::max(size, 2 * capacity_));
    size_ = size;
  }
  // Adds `count` unset bytes at the end and returns where they start.
  char* Extend(std::size_t count) {
    const std::size_t at = size_;
    resize(size_ + count);
    return data_.get() + at;
  }
  // Room for `count` more bytes at end(), to be written in place and then taken with Commit.
  char* Room(std::size_t count) {
    reserve(size_ + count);
    return end();
  }
  void Commit(std::size_t count) { size_ += count; }
  void append(const char* bytes, std::size_t count) {
    if (count > 0) std::memcpy(Extend(count), bytes, count);
  }
  void append(std::string_view bytes) { append(bytes.data(), bytes.size()); }
  void append(std::size_t count, char byte) {
    if (count > 0) std::memset(Extend(count), byte, count);
  }
  ByteBuffer& operator+=(std::string_view bytes) {
    append(bytes);
    return *this;
  }
  void assign(const char* bytes, std::size_t count) {
    clear();
    append(bytes, count);
  }

 private:
  std::unique_ptr<char[]> data_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

}  // namespace calvenor
