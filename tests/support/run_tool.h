// Runs the built executable as a user does and captures what it says.
#pragma once

#include <string>
#include <vector>

namespace hypervolume::testing {

struct ToolResult {
  std::string out;
  std::string err;
  int status = -1;  // exit status; 128 + signal number when killed by a signal
};

// Runs HYPERVOLUME_EXE with the given arguments, standard input closed.
ToolResult runTool(const std::vector<std::string>& arguments);

// A file in a fresh temporary directory, removed with the object.
class TempFile {
 public:
  explicit TempFile(const std::string& content, const std::string& name = "points.txt");
  ~TempFile();
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  const std::string& path() const { return path_; }
  const std::string& directory() const { return directory_; }

 private:
  std::string directory_;
  std::string path_;
};

}  // namespace hypervolume::testing
