// The two-string record reader on any bytes. Besides surviving them, its
// verdict (both texts, or the whole error message with its position) must not
// depend on how the file arrives: the bytes in memory and the same bytes read
// from a descriptor in pieces of any sizes give the same answer.
#include <sys/socket.h>
#include <unistd.h>
#include <cerrno>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <thread>

#include "common/app_config.hpp"
#include "common/record_reader.hpp"

namespace {

using RecordResult = vellmark::Result<vellmark::RecordFields>;
using vellmark::RecordShape;

const RecordShape update_shape{"UpdateResponse", "version", "url"};

// Piece sizes from a small generator: mostly short pieces, so escapes and
// multi-byte characters are cut everywhere, now and then a single byte or a
// whole buffer.
class Pieces {
 public:
  explicit Pieces(std::uint32_t seed) : state_(seed | 1) {}
  std::size_t next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    if (state_ % 16 == 0) return 1 + state_ % 8192;
    if (state_ % 16 == 1) return 1;
    return 1 + state_ % 61;
  }

 private:
  std::uint32_t state_;
};

// Sends pieces until the text is gone or the socket is full; false when the
// reader closed its end.
bool send_pieces(int socket, std::string_view& rest, Pieces& pieces, std::size_t& pending, int flags) {
  while (!rest.empty()) {
    if (pending == 0) pending = std::min(pieces.next(), rest.size());
    const ssize_t sent = ::send(socket, rest.data(), pending, flags | MSG_NOSIGNAL);
    if (sent < 0) return errno == EAGAIN;
    rest.remove_prefix(pending);
    pending = 0;
  }
  return true;
}

// A packet socket keeps the writer's pieces apart: each read() the reader
// makes returns exactly one piece, so the pieces are the refills. What fits
// in the socket is sent at once; a writer thread sends the rest while the
// reader reads.
RecordResult read_in_pieces(std::string_view text, std::uint32_t seed, const RecordShape& shape) {
  int ends[2];
  if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) std::abort();
  Pieces pieces(seed);
  std::string_view rest = text;
  std::size_t pending = 0;
  send_pieces(ends[1], rest, pieces, pending, MSG_DONTWAIT);
  std::thread writer;
  if (rest.empty()) {
    ::close(ends[1]);
  } else {
    writer = std::thread([&] {
      send_pieces(ends[1], rest, pieces, pending, 0);
      ::close(ends[1]);
    });
  }
  RecordResult result = vellmark::read_record(ends[0], shape);
  // The reader may stop early: closing its end ends the writer's sends.
  ::close(ends[0]);
  if (writer.joinable()) writer.join();
  return result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  // The first byte picks the shape and the way the file is cut.
  const std::uint8_t control = data[0];
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  const RecordShape& shape = control & 0x80 ? update_shape : vellmark::app_config_shape();

  const RecordResult whole = vellmark::read_record(text, shape);
  const RecordResult cut = read_in_pieces(text, control * 2654435761u + static_cast<std::uint32_t>(size), shape);
  if (static_cast<bool>(whole) != static_cast<bool>(cut)) std::abort();
  if (whole) {
    if (whole->first != cut->first || whole->second != cut->second) std::abort();
  } else if (whole.error() != cut.error() || whole.error().empty()) {
    std::abort();
  }
  return 0;
}
