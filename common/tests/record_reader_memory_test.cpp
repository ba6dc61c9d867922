#include "common/app_config.hpp"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

#include "common/tests/temp_file.hpp"

namespace vellmark {
namespace {

using testing_support::TempFile;

// Reads the file in a child process and answers the child's peak resident
// size in kilobytes, or -1 when the record did not read as expected.
long peak_rss_reading(const std::string& path, const std::string& expected_title) {
  int out[2];
  if (::pipe(out) != 0) return -1;
  pid_t pid = ::fork();
  if (pid == 0) {
    ::close(out[0]);
    long peak = -1;
    int fd = ::open(path.c_str(), O_RDONLY);
    Result<AppConfig> got = read_app_config(fd);
    if (got && got->url == "u" && got->title == expected_title) {
      rusage usage{};
      ::getrusage(RUSAGE_SELF, &usage);
      peak = usage.ru_maxrss;
    }
    (void)!::write(out[1], &peak, sizeof peak);
    ::_exit(0);
  }
  ::close(out[1]);
  long peak = -1;
  if (::read(out[0], &peak, sizeof peak) != sizeof peak) peak = -1;
  ::close(out[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return peak;
}

// A 64 MB file whose ignored members (a long string, deep nesting, a long
// list of numbers) dwarf the buffer must not cost memory in proportion.
TEST(RecordReaderMemory, DoesNotGrowWithTheFile) {
  const std::string title(1000, 'T');
  TempFile tiny("{\"url\":\"u\",\"title\":\"" + title + "\"}");

  TempFile big("{\"icon\":\"");
  const std::string text_chunk = [] {
    std::string s;
    while (s.size() < (1u << 20)) s += "lorem ipsum \\\"dolor\\\" sit amet \xC3\xA9\xE2\x82\xAC \\u00e9\\n ";
    return s;
  }();
  for (int i = 0; i < 40; ++i) big.append(text_chunk);
  big.append("\",\"deep\":");
  for (int i = 0; i < 4; ++i) big.append(std::string(1u << 20, '['));
  big.append("1");
  for (int i = 0; i < 4; ++i) big.append(std::string(1u << 20, ']'));
  big.append(",\"list\":[0");
  std::string numbers;
  while (numbers.size() < (1u << 20)) numbers += ",12345.678e-3,-42,{\"k\":[true,false,null]}";
  for (int i = 0; i < 16; ++i) big.append(numbers);
  big.append("],\"url\":\"u\",\"title\":\"" + title + "\"}\n");

  long tiny_kb = peak_rss_reading(tiny.path(), title);
  long big_kb = peak_rss_reading(big.path(), title);
  ASSERT_GT(tiny_kb, 0);
  ASSERT_GT(big_kb, 0);
  EXPECT_LT(big_kb, tiny_kb + 8 * 1024) << "tiny file: " << tiny_kb << " kB, 64 MB file: " << big_kb << " kB";
}

}  // namespace
}  // namespace vellmark
