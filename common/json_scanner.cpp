/*
 * Reads JSON straight from a buffered input, checking its syntax without building a tree. A value
 * can be skipped whole or described in a few words for an error message, and strings can be
 * decoded into a sink that keeps, caps or discards them. All methods share the input position in
 * in_, and a failure leaves its message in error_ and returns false or After::failed, which
 * callers pass straight up. Most readers expect the byte that announced their item to be consumed
 * already, while numbers and member keys start at a byte that has only been peeked at.
 */
#include "common/json_scanner.hpp"

#include <cstdint>
#include <optional>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "common/hex.hpp"
#include "common/json_number.hpp"
#include "common/json_string.hpp"
#include "common/utf8.hpp"
#include "common/value_kind.hpp"

namespace vellmark::json {
namespace {

constexpr std::string_view bad_code_point = "invalid unicode code point";
constexpr std::string_view eof_in_string = "EOF while parsing a string";
constexpr std::string_view eof_in_value = "EOF while parsing a value";

// How much of a string an error message quotes.
constexpr std::size_t quoted_cap = 1024;

bool is_digit(int c) { return c >= '0' && c <= '9'; }

// The scalar form of the test the vector loop makes; the two must agree, or the result would
// depend on where a run lies in the buffer.
bool ends_plain_run(unsigned char c) { return c == '"' || c == '\\' || c < 0x20 || c >= 0x80; }

// First byte in [p, end) that ends a plain ASCII run inside a string: a quote,
// a backslash, a control character or the start of a multi-byte character.
const unsigned char* find_run_end(const unsigned char* p, const unsigned char* end) {
#if defined(__SSE2__)
  const __m128i quote = _mm_set1_epi8('"');
  const __m128i backslash = _mm_set1_epi8('\\');
  // Signed compare: below 0x20 and 0x80 and above are both "less than 0x20".
  const __m128i space = _mm_set1_epi8(0x20);
  // Loads 32 bytes at a time and never reads past end; a shorter rest is left to the scalar loop
  // below.
  while (end - p >= 32) {
    __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
    __m128i ma =
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(a, quote), _mm_cmpeq_epi8(a, backslash)), _mm_cmplt_epi8(a, space));
    __m128i mb =
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(b, quote), _mm_cmpeq_epi8(b, backslash)), _mm_cmplt_epi8(b, space));
    // Bit i stands for p[i], with the second half in the upper 16 bits. A quote at p[20] sets bit
    // 4 of mb's mask and so bit 20 here, and counting trailing zeros gives 20, the first match.
    unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(ma)) | (static_cast<unsigned>(_mm_movemask_epi8(mb)) << 16);
    if (mask != 0) return p + __builtin_ctz(mask);
    p += 32;
  }
#endif
  while (p < end && !ends_plain_run(*p)) ++p;
  return p;
}

// The sinks share two calls: run for a stretch of plain bytes taken from the input buffer, unit
// for one decoded character.
struct DiscardSink {
  void run(const unsigned char*, const unsigned char*) {}
  void unit(const char*, std::size_t) {}
};

struct StringSink {
  std::string& out;
  void run(const unsigned char* p, const unsigned char* q) {
    out.append(reinterpret_cast<const char*>(p), static_cast<std::size_t>(q - p));
  }
  void unit(const char* s, std::size_t n) { out.append(s, n); }
};

// Runs are ASCII, so they may be cut anywhere; a decoded character is kept
// whole or not at all.
struct CappedSink {
  CappedText& t;
  void run(const unsigned char* p, const unsigned char* q) {
    if (t.truncated) return;
    std::size_t n = static_cast<std::size_t>(q - p);
    // Cannot wrap, because neither method lets the text grow past cap.
    std::size_t room = t.cap - t.text.size();
    if (n > room) {
      n = room;
      t.truncated = true;
    }
    t.text.append(reinterpret_cast<const char*>(p), n);
  }
  void unit(const char* s, std::size_t n) {
    if (t.truncated) return;
    // With 1023 of 1024 bytes used, a two-byte character is dropped and truncated is set, so no
    // later, shorter one slips in after the gap.
    if (n > t.cap - t.text.size()) {
      t.truncated = true;
      return;
    }
    t.text.append(s, n);
  }
};

std::string quote_for_message(const CappedText& s) {
  // The dots stand outside the closing quote, so they cannot be taken for part of the string.
  return "\"" + string_content(s.text, QuoteFor::message) + (s.truncated ? "\"..." : "\"");
}

// Which containers are open while a value is skipped: one bit per level
// (set for an object), so depth costs no recursion and next to no memory.
class OpenContainers {
 public:
  bool empty() const { return depth_ == 0; }
  void push(bool object) {
    std::size_t word = static_cast<std::size_t>(depth_ / 64);
    std::uint64_t bit = std::uint64_t{1} << (depth_ % 64);
    // Words are added only when a new depth is first reached. With 64 levels open, the next push
    // needs word 1, bit 0.
    if (word == words_.size()) words_.push_back(0);
    if (object) {
      words_[word] |= bit;
    } else {
      // pop leaves old bits behind, so an array must clear its bit; otherwise it could inherit
      // that of an object closed earlier at the same depth.
      words_[word] &= ~bit;
    }
    ++depth_;
  }
  void pop() { --depth_; }
  bool top_is_object() const {
    // Needs at least one open container: at depth 0 the subtraction would wrap.
    std::uint64_t top = depth_ - 1;
    return (words_[static_cast<std::size_t>(top / 64)] >> (top % 64)) & 1;
  }

 private:
  std::vector<std::uint64_t> words_;
  std::uint64_t depth_ = 0;
};

}  // namespace

// Skips whitespace and returns the next byte without consuming it, or a negative value at the end
// of input. The newline is consumed before start_line, so the new line's columns count from the
// byte after it.
int Scanner::next_token() {
  for (;;) {
    int c = in_.peek();
    switch (c) {
      case ' ':
      case '\t':
      case '\r': in_.advance(); break;
      case '\n':
        in_.advance();
        in_.start_line();
        break;
      default: return c;
    }
  }
}

bool Scanner::fail(std::string_view message) {
  // The position is taken at the moment of the call, so whether a caller advances past the
  // offending byte before failing decides which column is reported.
  TextPosition at = in_.position();
  error_ = std::string(message) + " at line " + std::to_string(at.line) + " column " + std::to_string(at.column);
  return false;
}

// Starts after the opening quote and consumes the closing one. Text is appended to out, and a
// failure leaves in it what was decoded so far.
bool Scanner::read_string(std::string& out) {
  StringSink sink{out};
  return read_string_into(sink);
}

bool Scanner::read_string(CappedText& out) {
  CappedSink sink{out};
  return read_string_into(sink);
}

bool Scanner::skip_string() {
  DiscardSink sink;
  return read_string_into(sink);
}

// Alternates between plain runs, passed to the sink in bulk, and single special bytes. The input
// may be refilled in the middle of a string, so cursor and limit are fetched anew on each round.
template <class Sink>
bool Scanner::read_string_into(Sink& sink) {
  for (;;) {
    const unsigned char* p = in_.cursor();
    const unsigned char* end = in_.limit();
    const unsigned char* q = find_run_end(p, end);
    // The run goes to the sink before any refill, while its pointers still refer to the current
    // buffer.
    sink.run(p, q);
    in_.move_to(q);
    if (q == end) {
      if (!in_.refill()) return fail(eof_in_string);
      continue;
    }
    unsigned char c = *q;
    in_.advance();
    if (c == '"') return true;
    if (c == '\\') {
      // Escapes and multi-byte characters are read through peek and advance rather than from p and
      // end, which cover only the bytes buffered now.
      if (!read_escape(sink)) return false;
    } else if (c < 0x20) {
      return fail("control character (\\u0000-\\u001F) found while parsing a string");
    } else if (!read_multibyte(c, sink)) {
      return false;
    }
  }
}

// Starts after the backslash. The sink gets one decoded character, and only once the whole escape
// has proved valid.
template <class Sink>
bool Scanner::read_escape(Sink& sink) {
  int c = in_.peek();
  if (c < 0) return fail(eof_in_string);
  in_.advance();
  char plain;
  switch (c) {
    case '"': plain = '"'; break;
    case '\\': plain = '\\'; break;
    case '/': plain = '/'; break;
    case 'b': plain = '\b'; break;
    case 'f': plain = '\f'; break;
    case 'n': plain = '\n'; break;
    case 'r': plain = '\r'; break;
    case 't': plain = '\t'; break;
    case 'u': {
      unsigned code = 0;
      if (!read_hex4(code)) return false;
      // A trailing surrogate is accepted only right after a leading one, so one met here stands
      // alone.
      if (code >= 0xDC00 && code <= 0xDFFF) return fail(bad_code_point);
      if (code >= 0xD800 && code <= 0xDBFF) {
        // A leading surrogate must be followed at once by a trailing one.
        for (const int expected : {int{'\\'}, int{'u'}}) {
          int b = in_.peek();
          if (b < 0) return fail(eof_in_string);
          in_.advance();
          if (b != expected) return fail(bad_code_point);
        }
        unsigned low = 0;
        if (!read_hex4(low)) return false;
        if (low < 0xDC00 || low > 0xDFFF) return fail(bad_code_point);
        // D83D followed by DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The largest pair gives
        // 0x10FFFF, which still fits the four bytes below.
        code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
      }
      char utf8[4];
      sink.unit(utf8, encode_utf8(code, utf8));
      return true;
    }
    default: return fail("invalid escape");
  }
  sink.unit(&plain, 1);
  return true;
}

bool Scanner::read_hex4(unsigned& code) {
  code = 0;
  for (int i = 0; i < 4; ++i) {
    int c = in_.peek();
    if (c < 0) return fail(eof_in_string);
    in_.advance();
    const int digit = hex_digit(c);
    if (digit < 0) return fail("invalid escape");
    code = code * 16 + static_cast<unsigned>(digit);
  }
  return true;
}

// Well-formed UTF-8 only, by the common rule (common/utf8.hpp), read a byte
// at a time from the stream.
template <class Sink>
bool Scanner::read_multibyte(int lead, Sink& sink) {
  const Utf8Lead rule = utf8_lead(static_cast<unsigned char>(lead));
  // Continuation bytes and others that cannot begin a character end here.
  if (rule.length < 2) return fail(bad_code_point);
  const int continuation = static_cast<int>(rule.length) - 1;
  // The lead byte may narrow the range of the second byte: after E0, UTF-8 allows only A0 to BF,
  // since lower ones would be an overlong form. Later bytes take the full 80 to BF set at the end
  // of the loop.
  int low = rule.second_low;
  int high = rule.second_high;
  char bytes[4];
  bytes[0] = static_cast<char>(lead);
  for (int i = 1; i <= continuation; ++i) {
    int c = in_.peek();
    if (c < 0) return fail(eof_in_string);
    in_.advance();
    if (c < low || c > high) return fail(bad_code_point);
    bytes[i] = static_cast<char>(c);
    low = 0x80;
    high = 0xBF;
  }
  // The character is passed on as one unit, so a capped text cannot end in the middle of it.
  sink.unit(bytes, static_cast<std::size_t>(continuation) + 1);
  return true;
}

// Checks the JSON grammar for a number and, unless number is null, records its digits. It stops at
// the first byte that cannot continue the number and leaves it unread for the caller; the end of
// input after a digit is a valid end.
bool Scanner::read_number(NumberText* number) {
  int c = in_.peek();
  if (c == '-') {
    in_.advance();
    if (number) number->negative = true;
    c = in_.peek();
  }
  if (c < 0) return fail(eof_in_value);
  in_.advance();
  if (!is_digit(c)) return fail("invalid number");
  if (number) number->add_integer_digit(c - '0');
  if (c == '0') {
    // Nothing but a fraction or an exponent may follow a leading zero: 0.5 and 0e1 go on, 01
    // fails.
    c = in_.peek();
    if (is_digit(c)) {
      in_.advance();
      return fail("invalid number");
    }
  } else {
    // The assignment leaves the first non-digit in c, and the tests for a fraction and an exponent
    // below depend on it.
    while (is_digit(c = in_.peek())) {
      in_.advance();
      if (number) number->add_integer_digit(c - '0');
    }
  }
  if (c == '.') {
    in_.advance();
    c = in_.peek();
    if (c < 0) return fail(eof_in_value);
    if (!is_digit(c)) {
      in_.advance();
      return fail("invalid number");
    }
    do {
      in_.advance();
      if (number) number->add_fraction_digit(c - '0');
    } while (is_digit(c = in_.peek()));
  }
  if (c == 'e' || c == 'E') {
    in_.advance();
    c = in_.peek();
    if (c == '+' || c == '-') {
      // Only the sign is noted; the exponent's digits are collected as a positive number and
      // subtracted when the value is worked out.
      if (c == '-' && number) number->set_exponent_negative();
      in_.advance();
      c = in_.peek();
    }
    if (c < 0) return fail(eof_in_value);
    if (!is_digit(c)) {
      in_.advance();
      return fail("invalid number");
    }
    do {
      in_.advance();
      if (number) number->add_exponent_digit(c - '0');
    } while (is_digit(c = in_.peek()));
  }
  return true;
}

// After the literal's first byte.
bool Scanner::read_literal(std::string_view rest) {
  for (char expected : rest) {
    int c = in_.peek();
    if (c < 0) return fail(eof_in_value);
    in_.advance();
    if (c != expected) return fail("invalid literal");
  }
  return true;
}

bool Scanner::read_colon() {
  int c = next_token();
  if (c < 0) return fail(eof_in_object);
  in_.advance();
  if (c != ':') return fail("expected `:`");
  return true;
}

// Called after a finished member or element, with the bracket that would close its container. A
// closing bracket is consumed, but after a comma the next item's first byte is left unread.
Scanner::After Scanner::after_item(char close) {
  const int c = next_token();
  if (c == close) {
    in_.advance();
    return After::closed;
  }
  const bool object = close == '}';
  if (c < 0) {
    fail(object ? eof_in_object : eof_in_list);
    return After::failed;
  }
  in_.advance();
  if (c != ',') {
    fail(object ? "expected `,` or `}`" : "expected `,` or `]`");
    return After::failed;
  }
  // Looks past the comma so that [1,] fails here. The end of input also differs from close and is
  // left for the next read to report.
  if (next_token() == close) {
    in_.advance();
    fail("trailing comma");
    return After::failed;
  }
  return After::another;
}

// A key and its colon; `c` is the key's first byte.
bool Scanner::read_member_key(int c) {
  if (c < 0) return fail(eof_in_object);
  in_.advance();
  if (c != '"') return fail("key must be a string");
  // The key's text is checked but not kept, so repeated keys pass unnoticed.
  return skip_string() && read_colon();
}

// Checks and consumes one whole value, however deep, and reads nothing after it. For [1,{"a":[]}]
// the array is pushed, 1 ends and a comma follows, the object is pushed once its key is read, the
// empty array ends at once, and then two closing brackets empty the stack.
bool Scanner::skip_value() {
  OpenContainers open;
  for (;;) {
    // A value starts at the next token.
    int c = next_token();
    switch (c) {
      case -1: return fail(eof_in_value);
      case '"':
        in_.advance();
        if (!skip_string()) return false;
        break;
      case '{':
        in_.advance();
        c = next_token();
        if (c == '}') {
          in_.advance();
          // An empty container is a finished value: it is never pushed, and control goes on to the
          // closing loop like after a string or number.
          break;
        }
        if (!read_member_key(c)) return false;
        open.push(true);
        // Goes back to read the first member's value, whose key and colon are already consumed.
        continue;
      case '[':
        in_.advance();
        c = next_token();
        if (c == ']') {
          in_.advance();
          break;
        }
        // Checked here so that an input ending right after the bracket is reported as an
        // unfinished list, not as a missing value.
        if (c < 0) return fail(eof_in_list);
        open.push(false);
        continue;
      case 't':
        in_.advance();
        if (!read_literal("rue")) return false;
        break;
      case 'f':
        in_.advance();
        if (!read_literal("alse")) return false;
        break;
      case 'n':
        in_.advance();
        if (!read_literal("ull")) return false;
        break;
      default:
        if (c != '-' && !is_digit(c)) {
          in_.advance();
          return fail("expected value");
        }
        if (!read_number(nullptr)) return false;
    }
    // A value ended: close what it ends, or move on to the next member
    // or element.
    for (;;) {
      if (open.empty()) return true;
      const After after = after_item(open.top_is_object() ? '}' : ']');
      if (after == After::failed) return false;
      if (after == After::closed) {
        open.pop();
        // The closed container was itself an item of the one around it, so the same check runs
        // again one level up.
        continue;
      }
      if (open.top_is_object() && !read_member_key(next_token())) return false;
      break;  // the next element; EOF there is reported as a missing value
    }
  }
}

// Names the next value for an error message. Of an array or object only the opening bracket is
// consumed; other values are read to their end. kind may be set before a literal is checked, so it
// counts only when true is returned.
bool Scanner::describe_value(std::string& kind) {
  int c = next_token();
  switch (c) {
    case -1: return fail(eof_in_value);
    case 'n':
      in_.advance();
      kind = null_kind;
      return read_literal("ull");
    case 't':
      in_.advance();
      kind = boolean_kind(true);
      return read_literal("rue");
    case 'f':
      in_.advance();
      kind = boolean_kind(false);
      return read_literal("alse");
    case '[':
      in_.advance();
      kind = sequence_kind;
      return true;
    case '{':
      in_.advance();
      kind = map_kind;
      return true;
    case '"': {
      in_.advance();
      CappedText text(quoted_cap);
      // The string is read and checked to its closing quote even when the quoted part is cut
      // short.
      if (!read_string(text)) return false;
      kind = string_kind(quote_for_message(text));
      return true;
    }
    default: {
      if (c != '-' && !is_digit(c)) {
        in_.advance();
        return fail("expected value");
      }
      NumberText number;
      if (!read_number(&number)) return false;
      std::optional<std::string> described = describe_number(number);
      // For 1e400 the scale is 401, beyond the limit in to_double, so the number is refused
      // although its syntax is valid.
      if (!described) return fail("number out of range");
      kind = std::move(*described);
      return true;
    }
  }
}

}  // namespace vellmark::json
