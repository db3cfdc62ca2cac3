// VertexArray<T>: a geometry's attribute or index array, either owned or referring to bytes
// someone else keeps (the model file's bytes, so a tightly packed array is not copied at import).
// A referring array keeps its owner alive and is read-only: anything that changes it (edit(), a
// resize, a push) first copies it into storage of its own. Element access is always read-only,
// so reading a referring array never copies it by accident; writes go through edit().
#pragma once

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <memory>
#include <span>
#include <vector>

namespace ombrix::engine {

template <class T>
class VertexArray {
 public:
  using value_type = T;
  using size_type = std::size_t;
  using iterator = const T*;
  using const_iterator = const T*;

  VertexArray() = default;
  VertexArray(std::initializer_list<T> values) : owned_(values) {}
  VertexArray(std::vector<T> values) : owned_(std::move(values)) {}  // NOLINT: implicit on purpose
  VertexArray(std::size_t count, const T& value) : owned_(count, value) {}

  // `count` elements at `first`, which stay valid while `owner` lives.
  static VertexArray refer(std::shared_ptr<const void> owner, const T* first, std::size_t count) {
    VertexArray a;
    if (count == 0) return a;
    a.owner_ = std::move(owner);
    a.referred_ = first;
    a.count_ = count;
    return a;
  }
  // Whether the elements are someone else's bytes.
  bool refers() const { return owner_ != nullptr; }

  std::size_t size() const { return owner_ ? count_ : owned_.size(); }
  bool empty() const { return size() == 0; }
  const T* data() const { return owner_ ? referred_ : owned_.data(); }
  const T* begin() const { return data(); }
  const T* end() const { return data() + size(); }
  const T* cbegin() const { return begin(); }
  const T* cend() const { return end(); }
  const T& operator[](std::size_t i) const { return data()[i]; }
  const T& front() const { return data()[0]; }
  const T& back() const { return data()[size() - 1]; }
  std::span<const T> span() const { return {data(), size()}; }
  std::vector<T> toVector() const { return std::vector<T>(begin(), end()); }

  // The elements, writable (copied first when they are someone else's).
  std::span<T> edit() {
    auto& v = own();
    return {v.data(), v.size()};
  }

  void clear() {
    release();
    owned_.clear();
  }
  void reserve(std::size_t n) { own().reserve(n); }
  void resize(std::size_t n) { own().resize(n); }
  void resize(std::size_t n, const T& value) { own().resize(n, value); }
  void push_back(const T& value) { own().push_back(value); }
  template <class... A>
  T& emplace_back(A&&... args) {
    return own().emplace_back(std::forward<A>(args)...);
  }
  template <class It>
  void assign(It first, It last) {
    std::vector<T> fresh(first, last);  // the range may be this array's own referred bytes
    release();
    owned_ = std::move(fresh);
  }
  void assign(std::size_t n, const T& value) {
    release();
    owned_.assign(n, value);
  }
  // Appends (the only place an insert is needed).
  template <class It>
  void append(It first, It last) {
    std::vector<T> added(first, last);
    auto& v = own();
    v.insert(v.end(), added.begin(), added.end());
  }
  void append(std::initializer_list<T> values) { append(values.begin(), values.end()); }

  friend bool operator==(const VertexArray& a, const VertexArray& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
  }
  friend bool operator==(const VertexArray& a, const std::vector<T>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
  }

 private:
  std::vector<T>& own() {
    if (owner_) {
      owned_.assign(referred_, referred_ + count_);
      release();
    }
    return owned_;
  }
  void release() {
    owner_.reset();
    referred_ = nullptr;
    count_ = 0;
  }

  std::vector<T> owned_;
  std::shared_ptr<const void> owner_;
  const T* referred_ = nullptr;
  std::size_t count_ = 0;
};

}  // namespace ombrix::engine
