#include "cli/output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace hypervolume::cli {
namespace {

std::string results;

}  // namespace

void printResult(const char* format, ...) {
  std::va_list arguments;
  va_start(arguments, format);
  std::va_list again;
  va_copy(again, arguments);
  const int length = std::vsnprintf(nullptr, 0, format, arguments);
  va_end(arguments);
  if (length > 0) {
    const std::size_t at = results.size();
    results.resize(at + static_cast<std::size_t>(length) + 1);
    std::vsnprintf(results.data() + at, static_cast<std::size_t>(length) + 1, format, again);
    results.resize(at + static_cast<std::size_t>(length));
  }
  va_end(again);
}

bool writeResults(std::string& reason) {
  std::string text;
  text.swap(results);
  return writeWhole(STDOUT_FILENO, text, reason);
}

bool writeWhole(int fd, const std::string& text, std::string& reason) {
  // Where the text begins, when fd is a regular file written at its end:
  // there a failure can be undone.
  struct stat status {};
  off_t start = -1;
  if (fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) {
    const int flags = fcntl(fd, F_GETFL);
    const off_t offset = (flags >= 0 && (flags & O_APPEND) != 0) ? status.st_size : lseek(fd, 0, SEEK_CUR);
    if (offset >= 0 && offset >= status.st_size) start = offset;
  }
  std::size_t written = 0;
  while (written < text.size()) {
    const ssize_t count = ::write(fd, text.data() + written, text.size() - written);
    if (count > 0) {
      written += static_cast<std::size_t>(count);
      continue;
    }
    if (count < 0 && errno == EINTR) continue;
    const int error = count < 0 ? errno : ENOSPC;  // a write of 0 bytes: no room
    reason = std::strerror(error);
    if (start >= 0 && written > 0 && ftruncate(fd, start) == 0) lseek(fd, start, SEEK_SET);
    return false;
  }
  return true;
}

}  // namespace hypervolume::cli
