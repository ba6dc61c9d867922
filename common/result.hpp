#pragma once
// Errors as values, for every part of both programs: a failure carries the
// description that the caller prints after its own fixed message. Only the
// programs' main functions turn one into an exit status.
#include <optional>
#include <string>
#include <utility>

namespace vellmark {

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
  const std::string& error() const { return error_->description; }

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
  T& operator*() { return *value_; }
  const T& operator*() const { return *value_; }
  T* operator->() { return &*value_; }
  const T* operator->() const { return &*value_; }
  const std::string& error() const { return error_->description; }

 private:
  std::optional<T> value_;
  std::optional<Error> error_;
};

// The exit status of a program that could not start.
inline constexpr int startup_failure_status = 101;

}  // namespace vellmark
