// Any address a page links to: the answer comes from its authority alone, so
// a fragment added at the end changes nothing, and only an address with a
// port written out is refused.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "load_failure.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string address(reinterpret_cast<const char*>(data), size);
  const bool refused = shell::engine_refuses_port(address);
  if (shell::engine_refuses_port(address + "#x:25") != refused) std::abort();
  if (refused && address.find(':', address.find("://") + 3) == std::string::npos) std::abort();
  return 0;
}
