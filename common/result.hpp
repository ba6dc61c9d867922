#pragma once
// Errors as values, for every part of both programs: a failure carries the
// description that the caller prints after its own fixed message. Only the
// programs' main functions turn one into an exit status. Reading the value
// of a failure, or the error of a success, ends the program at once.
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>

namespace vellmark {

namespace detail {

// A caller that skipped the check: a fault in the program, never a case to handle.
[[noreturn]] inline void unchecked_access(const char* what) {
  std::fprintf(stderr, "unchecked access: %s\n", what);
  std::abort();
}

}  // namespace detail

struct Error {
  std::string description;
};

// Success, or an Error.
class [[nodiscard]] Status {
 public:
  Status() = default;
  Status(Error error) : error_(std::move(error)) {}
  static Status ok() { return {}; }

  explicit operator bool() const { return !error_; }
  const std::string& error() const {
    if (!error_) detail::unchecked_access("the error of a success");
    return error_->description;
  }

 private:
  std::optional<Error> error_;
};

// A value, or an Error.
template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : value_(std::move(value)) {}
  Result(Error error) : error_(std::move(error)) {}

  explicit operator bool() const { return value_.has_value(); }
  T& operator*() { return checked(value_); }
  const T& operator*() const { return checked(value_); }
  T* operator->() { return &checked(value_); }
  const T* operator->() const { return &checked(value_); }
  const std::string& error() const {
    if (!error_) detail::unchecked_access("the error of a value");
    return error_->description;
  }

 private:
  template <class Held>
  static auto& checked(Held& value) {
    if (!value) detail::unchecked_access("the value of an error");
    return *value;
  }

  std::optional<T> value_;
  std::optional<Error> error_;
};

}  // namespace vellmark
