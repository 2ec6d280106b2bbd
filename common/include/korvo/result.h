/*
 * Result<T> holds either the value (variant index 0) or an Error (index 1), and callers test ok()
 * or the bool conversion before calling value() or error(), because std::get on the other
 * alternative throws std::bad_variant_access. Result<void> keeps a flag and a message instead, and
 * a default-constructed one means success. The implicit constructors let a fallible function
 * return either its value or korvo::error("...") directly.
 */
#pragma once
// A value or an error text: how every fallible operation of the native side reports.

#include <string>
#include <utility>
#include <variant>

namespace korvo {

struct Error {
  std::string message;
};

inline Error error(std::string message) { return Error{std::move(message)}; }

template <typename T>
class [[nodiscard]] Result {
 public:
  Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}
  Result(Error e) : v_(std::in_place_index<1>, std::move(e)) {}

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & { return std::get<0>(v_); }
  const T& value() const& { return std::get<0>(v_); }
  T&& value() && { return std::get<0>(std::move(v_)); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }

  const std::string& error() const { return std::get<1>(v_).message; }
  // Only on an rvalue, so the message is moved out of a Result that is being discarded.
  std::string&& take_error() && { return std::move(std::get<1>(v_).message); }

 private:
  std::variant<T, Error> v_;
};

template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Error e) : ok_(false), error_(std::move(e.message)) {}

  bool ok() const { return ok_; }
  explicit operator bool() const { return ok_; }
  const std::string& error() const { return error_; }

 private:
  bool ok_ = true;
  std::string error_;
};

}  // namespace korvo
