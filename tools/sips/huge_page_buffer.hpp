#pragma once
// Fresh memory for the megabytes sips decodes into, backed by 2 MB pages
// where the kernel has them. Each first touch of a 4 KB page costs a fault,
// and in the virtual machines the maker runs in a fault costs microseconds:
// the 8 MB a large 16-bit picture inflates to took some 2000 of them, a
// third of the decoding time. Not initialised: reads the caller has not
// written give zeros.
#include <cstddef>
#include <cstdint>

namespace vellmark::tools {

class HugePageBuffer {
 public:
  HugePageBuffer() = default;
  // Throws std::bad_alloc when the address space cannot be had.
  explicit HugePageBuffer(std::size_t size);
  ~HugePageBuffer();
  HugePageBuffer(HugePageBuffer&& other) noexcept;
  HugePageBuffer& operator=(HugePageBuffer&& other) noexcept;
  HugePageBuffer(const HugePageBuffer&) = delete;
  HugePageBuffer& operator=(const HugePageBuffer&) = delete;

  std::uint8_t* data() const { return data_; }

 private:
  void* mapping_ = nullptr;
  std::size_t mapped_ = 0;
  std::uint8_t* data_ = nullptr;
};

}  // namespace vellmark::tools
