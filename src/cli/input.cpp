#include "cli/input.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace hypervolume::cli {

PointFile readInput(const char* file, const ReadOptions& options) {
  if (file != nullptr && std::strcmp(file, "-") == 0) return readStandardInput(options);
  return readFile(file, options);
}

bool reportMisreading(const PointFile& file, bool strict) {
  const Misreading& misreading = file.misreading();
  if (misreading.count == 0) return true;
  const std::string message = misreadingMessage(misreading);
  std::fprintf(stderr, "%s%s\n", strict ? "" : "Warning: ", message.c_str());
  return !strict;
}

}  // namespace hypervolume::cli
