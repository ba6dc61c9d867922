#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace vellmark::json {

// A JSON number as read, kept small whatever its length: enough to name it
// in an "invalid type" message, never stored otherwise.
struct NumberText {
  static constexpr std::size_t max_digits = 800;  // beyond this, digits cannot change a double

  bool negative = false;
  bool integral = true;           // no fraction and no exponent
  bool integer_overflow = false;  // the integer part does not fit 64 bits
  std::uint64_t integer = 0;      // the integer part while it fits
  std::string digits;             // significant digits, at most max_digits (+ one sticky digit)
  bool dropped_nonzero = false;   // a digit beyond max_digits was not zero
  std::int64_t point = 0;         // value = 0.<digits> x 10^(point + exponent)
  std::int64_t exponent = 0;      // the written exponent, saturated

  void add_integer_digit(int digit);
  void add_fraction_digit(int digit);
  void add_exponent_digit(int digit);
  void set_exponent_negative() { exponent_negative_ = true; }
  bool exponent_negative() const { return exponent_negative_; }

 private:
  void keep_digit(int digit);
  bool exponent_negative_ = false;
};

// "integer `5`", "floating point `1.5`"; nothing when the number does not fit
// a double (the caller reports it as out of range).
std::optional<std::string> describe_number(const NumberText& number);

// Shortest text that reads back as the same double, always with a decimal
// point or an exponent: 1.5, 1000.0, 1e20, 1.25e-7, -0.0.
std::string format_float(double value);

}  // namespace vellmark::json
