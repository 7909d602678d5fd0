// Replays inputs through the fuzz harness without libFuzzer, so that every
// build (g++ included) runs the corpus as part of the tests:
//
//   front_fuzzer_replay FILE_OR_FOLDER ...
//
// Each file is one input, each folder's files are inputs. A broken promise
// aborts inside the harness; this program only feeds it. Exit status 1
// when an argument cannot be read.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

bool replayFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "cannot read %s\n", path.c_str());
    return false;
  }
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  int replayed = 0;
  bool readable = true;
  for (int i = 1; i < argc; ++i) {
    const std::filesystem::path path(argv[i]);
    std::error_code error;
    if (std::filesystem::is_directory(path, error)) {
      for (const auto& entry : std::filesystem::directory_iterator(path)) {
        if (!entry.is_regular_file()) continue;
        readable = replayFile(entry.path()) && readable;
        ++replayed;
      }
    } else {
      readable = replayFile(path) && readable;
      ++replayed;
    }
  }
  std::printf("replayed %d inputs\n", replayed);
  return readable && replayed > 0 ? 0 : 1;
}
