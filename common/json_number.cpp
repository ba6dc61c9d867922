/*
 * Collects a JSON number digit by digit and turns it into the words or text that name it. The
 * reader feeds integer, fraction and exponent digits in the order written; describe_number then
 * uses the exact 64-bit integer where there is one, and otherwise goes through to_double and
 * format_float.
 */
#include "common/json_number.hpp"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

#include "common/value_kind.hpp"

namespace vellmark::json {
namespace {

// Tested before each multiplication, so the exponent stops below about 1.1e13 and cannot overflow
// 64 bits however many digits follow.
constexpr std::int64_t exponent_ceiling = std::int64_t{1} << 40;

std::optional<double> to_double(const NumberText& n) {
  std::string digits = n.digits;
  // One extra 1 stands for all dropped digits, so a value just above a rounding tie is not taken
  // for the tie itself.
  if (n.dropped_nonzero) digits.push_back('1');
  if (digits.empty()) return n.negative ? -0.0 : 0.0;
  // For 0.05e3 the digits are "5", point is -1 and exponent 3, so scale is 2 and the text below is
  // "0.5e2", which is 50.
  std::int64_t scale = n.exponent_negative() ? n.point - n.exponent : n.point + n.exponent;
  // Far outside the range of a double either way; spares the conversion.
  if (scale > 400) return std::nullopt;
  if (scale < -400) return n.negative ? -0.0 : 0.0;
  std::string text = "0." + digits + "e" + std::to_string(scale);
  double value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  (void)end;
  if (ec == std::errc::result_out_of_range) {
    // The same error code covers both ends of the range: a positive scale means too large, any
    // other means too small, which becomes zero.
    if (scale > 0) return std::nullopt;
    value = 0.0;
  } else if (ec != std::errc{} || std::isinf(value)) {
    return std::nullopt;
  }
  return n.negative ? -value : value;
}

}  // namespace

void NumberText::keep_digit(int digit) {
  if (digits.size() < max_digits) {
    digits.push_back(static_cast<char>('0' + digit));
  } else if (digit != 0) {
    dropped_nonzero = true;
  }
}

void NumberText::add_integer_digit(int digit) {
  if (!integer_overflow) {
    constexpr std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
    // Tests before multiplying: 1844674407370955161 can still take a 5, giving the largest 64-bit
    // value, but not a 6.
    if (integer > (max - static_cast<std::uint64_t>(digit)) / 10) {
      integer_overflow = true;
    } else {
      integer = integer * 10 + static_cast<std::uint64_t>(digit);
    }
  }
  if (digits.empty() && digit == 0) return;  // leading zero
  keep_digit(digit);
  // Counts dropped digits too, since they still set the magnitude.
  ++point;
}

void NumberText::add_fraction_digit(int digit) {
  integral = false;
  if (digits.empty() && digit == 0) {
    --point;
    return;
  }
  keep_digit(digit);
}

void NumberText::add_exponent_digit(int digit) {
  integral = false;
  if (exponent < exponent_ceiling) exponent = exponent * 10 + digit;
}

std::optional<std::string> describe_number(const NumberText& n) {
  if (n.integral && !n.integer_overflow) {
    if (!n.negative) return integer_kind(std::to_string(n.integer));
    // Negative zero has no integer form; it stays a floating point value.
    constexpr std::uint64_t min_magnitude = std::uint64_t{1} << 63;
    // The lowest integer named is -9223372036854775808; anything below it is described as floating
    // point.
    if (n.integer != 0 && n.integer <= min_magnitude) return integer_kind("-" + std::to_string(n.integer));
  }
  std::optional<double> value = to_double(n);
  if (!value) return std::nullopt;
  return float_kind(format_float(*value));
}

std::string format_float(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";

  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, std::abs(value), std::chars_format::scientific);
  (void)ec;
  std::string_view sci(buf, static_cast<std::size_t>(end - buf));  // d.ddde+XX
  std::size_t e = sci.find('e');
  std::string digits;
  for (char c : sci.substr(0, e))
    if (c != '.') digits.push_back(c);
  int exp10 = std::stoi(std::string(sci.substr(e + 1)));
  // value = 0.<digits> x 10^point
  long point = exp10 + 1;
  long length = static_cast<long>(digits.size());

  std::string out = std::signbit(value) ? "-" : "";
  // 1000 arrives as "1e+03": digits "1", point 4, so three zeros and ".0" are added. Zero has
  // point 1 and gives "0.0".
  if (length <= point && point <= 16) {
    out += digits;
    out.append(static_cast<std::size_t>(point - length), '0');
    out += ".0";
  } else if (0 < point && point <= 16) {
    out += digits.substr(0, static_cast<std::size_t>(point));
    out += '.';
    out += digits.substr(static_cast<std::size_t>(point));
  } else if (-5 < point && point <= 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-point), '0');
    out += digits;
  } else {
    out += digits[0];
    if (length > 1) {
      out += '.';
      out += digits.substr(1);
    }
    out += 'e';
    out += std::to_string(point - 1);
  }
  return out;
}

}  // namespace vellmark::json
