#pragma once
// A UTF-8 text behind its own lock: the shape of each of the maker's
// process-wide settings, also handed to code that records into one.
#include <mutex>
#include <string>

namespace vellmark {

struct GuardedText {
  std::mutex mutex;
  std::string text;
};

}  // namespace vellmark
