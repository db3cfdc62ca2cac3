// Result<T>: the value of an operation that can fail, or the message that says why.
// Failures that cross a module boundary travel as values, never as exceptions.
#pragma once

#include <cassert>
#include <string>
#include <utility>
#include <variant>

namespace ombrix {

struct Error {
  std::string message;
};

// Holds either the value (index 0) or the error (index 1). The constructors are implicit, so a
// function can return a plain T or an Error directly.
template <class T>
class [[nodiscard]] Result {
 public:
  // Chooses the alternative by index, not by type, so conversions between T and Error cannot
  // select the wrong one.
  Result(T value) : data_(std::in_place_index<0>, std::move(value)) {}
  Result(Error error) : data_(std::in_place_index<1>, std::move(error)) {}

  static Result failure(std::string message) { return Result(Error{std::move(message)}); }

  bool ok() const { return data_.index() == 0; }
  explicit operator bool() const { return ok(); }

  // Check ok() first. With asserts compiled out, std::get throws std::bad_variant_access on a
  // failure.
  T& value() & {
    assert(ok());
    return std::get<0>(data_);
  }
  const T& value() const& {
    assert(ok());
    return std::get<0>(data_);
  }
  // Lets std::move(r).value() move the value out; r still reports ok() afterwards but holds a
  // moved-from value.
  T&& value() && {
    assert(ok());
    return std::get<0>(std::move(data_));
  }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() & { return value(); }
  // Also chosen for temporaries, so *std::move(r) gives a const reference, and initialising a T
  // from it copies.
  const T& operator*() const& { return value(); }

  const std::string& error() const {
    assert(!ok());
    return std::get<1>(data_).message;
  }

 private:
  std::variant<T, Error> data_;
};

// With no value to hold, a default-constructed result means success.
template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Error error) : error_(std::move(error.message)), failed_(true) {}

  static Result success() { return Result(); }
  static Result failure(std::string message) { return Result(Error{std::move(message)}); }

  bool ok() const { return !failed_; }
  explicit operator bool() const { return ok(); }
  const std::string& error() const {
    assert(failed_);
    return error_;
  }

 private:
  std::string error_;
  // A flag of its own, so a failure with an empty message still counts as a failure.
  bool failed_ = false;
};

}  // namespace ombrix
