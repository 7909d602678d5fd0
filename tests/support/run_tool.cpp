#include "run_tool.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace hypervolume::testing {
namespace {

// What standard output holds before a run that starts at the size limit.
constexpr rlim_t kSizeLimit = 4096;

// mpirun's event loop may warn on its own standard error when a rank ends
// with an error while the launcher still watches its descriptors ("[warn]
// Epoll MOD(1) on fd 28 failed..."), more often on a loaded machine: the
// launcher's noise, not the tool's output, so the comparisons drop it.
std::string withoutLauncherWarnings(const std::string& err) {
  std::string kept;
  std::size_t start = 0;
  while (start < err.size()) {
    std::size_t end = err.find('\n', start);
    end = end == std::string::npos ? err.size() : end + 1;
    if (err.compare(start, 13, "[warn] Epoll ") != 0) kept.append(err, start, end - start);
    start = end;
  }
  return kept;
}

}  // namespace

std::string fileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

ToolArgv::ToolArgv(const std::vector<std::string>& arguments, const std::string& program,
                   const std::vector<std::string>& launcher)
    : strings_(launcher) {
  strings_.push_back(program.empty() ? std::string(HYPERVOLUME_EXE) : program);
  strings_.insert(strings_.end(), arguments.begin(), arguments.end());
  // Only now, once strings_ no longer grows.
  for (std::string& s : strings_) pointers_.push_back(s.data());
  pointers_.push_back(nullptr);
}

ToolResult runTool(const std::vector<std::string>& arguments, const RunLimits& limits) {
  // Output goes to files rather than pipes: no deadlock on large output.
  const std::string filling = limits.stdoutAtSizeLimit ? std::string(kSizeLimit, '.') : "";
  TempFile out(filling, "stdout");
  TempFile err("", "stderr");
  const std::string stdoutPath = limits.stdoutPath.empty() ? out.path() : limits.stdoutPath;
  const ToolArgv argv(arguments, limits.program, limits.launcher);

  int pipeEnds[2] = {-1, -1};
  if (limits.stdoutReaderGone) {
    if (pipe(pipeEnds) != 0) throw std::runtime_error("pipe failed");
    close(pipeEnds[0]);
  }
  // A writer of its own feeds a piped standard input, so that a tool that
  // stops reading early ends the writer, not this process, with SIGPIPE.
  int inputEnds[2] = {-1, -1};
  pid_t writer = -1;
  if (limits.stdinPiped) {
    if (pipe(inputEnds) != 0) throw std::runtime_error("pipe failed");
    const std::string content = fileText(limits.stdinPath);
    writer = fork();
    if (writer < 0) throw std::runtime_error("fork failed");
    if (writer == 0) {
      close(inputEnds[0]);
      signal(SIGPIPE, SIG_DFL);
      for (std::size_t done = 0; done < content.size();) {
        const ssize_t wrote = write(inputEnds[1], content.data() + done, content.size() - done);
        if (wrote <= 0) _exit(1);
        done += static_cast<std::size_t>(wrote);
      }
      _exit(0);
    }
  }
  const pid_t child = fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    const int in = limits.stdinPiped            ? inputEnds[0]
                   : !limits.stdinPath.empty() ? open(limits.stdinPath.c_str(), O_RDONLY)
                                               : open("/dev/null", O_RDONLY);
    if (limits.stdinPiped) close(inputEnds[1]);
    if (limits.stdinOffset != 0 && lseek(in, limits.stdinOffset, SEEK_SET) != limits.stdinOffset) _exit(125);
    const int o = limits.stdoutReaderGone    ? pipeEnds[1]
                  : limits.stdoutReadWrite   ? open(stdoutPath.c_str(), O_RDWR)
                  : limits.stdoutAtSizeLimit ? open(stdoutPath.c_str(), O_WRONLY | O_APPEND)
                                             : open(stdoutPath.c_str(), O_WRONLY | O_TRUNC);
    const int e = open(err.path().c_str(), O_WRONLY | O_TRUNC);
    if (in < 0 || o < 0 || e < 0) _exit(125);
    dup2(in, 0);
    dup2(o, 1);
    dup2(e, 2);
    if (limits.addressSpace != 0) {
      const rlimit limit{limits.addressSpace, limits.addressSpace};
      if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(124);
    }
    if (limits.stdoutAtSizeLimit) {
      const rlimit limit{kSizeLimit + limits.stdoutRoom, kSizeLimit + limits.stdoutRoom};
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(124);
    }
    // A test process may ignore these (to survive its own pipes); the tool
    // must not inherit that.
    signal(SIGPIPE, SIG_DFL);
    signal(SIGXFSZ, SIG_DFL);
    if (limits.seconds != 0) alarm(limits.seconds);  // survives exec
    execv(argv.get()[0], argv.get());
    _exit(126);
  }
  if (limits.stdoutReaderGone) close(pipeEnds[1]);
  if (limits.stdinPiped) {
    close(inputEnds[0]);
    close(inputEnds[1]);
  }
  int status = 0;
  waitpid(child, &status, 0);
  if (writer > 0) waitpid(writer, nullptr, 0);
  ToolResult result;
  if (limits.stdoutPath.empty() && !limits.stdoutReaderGone) result.out = fileText(out.path());
  if (!filling.empty() && result.out.compare(0, filling.size(), filling) == 0) result.out.erase(0, filling.size());
  result.err = fileText(err.path());
  if (!limits.launcher.empty()) result.err = withoutLauncherWarnings(result.err);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

std::string substituteFile(std::string text, const std::string& path) {
  const std::string mark = kFileMark;
  for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + path.size())) {
    text.replace(at, mark.size(), path);
  }
  return text;
}

void expectRun(const std::string& what, const std::vector<std::string>& arguments, const std::string& path,
               const ToolResult& expected, const RunLimits& limits) {
  std::vector<std::string> substituted;
  for (const std::string& a : arguments) substituted.push_back(substituteFile(a, path));
  const auto start = std::chrono::steady_clock::now();
  const ToolResult result = runTool(substituted, limits);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const std::string name = what + " (" + std::to_string(seconds) + " s)";
  EXPECT_EQ(result.out, substituteFile(expected.out, path)) << name;
  EXPECT_EQ(result.err, substituteFile(expected.err, path)) << name;
  EXPECT_EQ(result.status, expected.status) << name;
}

#ifdef HYPERVOLUME_MPI_EXE
RunLimits underMpirun(int ranks, unsigned seconds) {
  RunLimits limits;
  limits.seconds = seconds;
  limits.program = HYPERVOLUME_MPI_EXE;
  limits.launcher = {HYPERVOLUME_MPIEXEC, "-q", "--allow-run-as-root", "--oversubscribe", "--mca", "pml", "ob1",
                     "--mca", "btl", "self,vader", "-x", "ASAN_OPTIONS=detect_leaks=0:abort_on_error=1",
                     "-n", std::to_string(ranks)};
  return limits;
}
#endif

std::string asTestName(std::string text) {
  for (char& c : text) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') c = '_';
  }
  return text;
}

TempFile::TempFile(const std::string& content, const std::string& name) {
  std::string pattern = (std::filesystem::temp_directory_path() / "hvtest-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  directory_ = pattern;
  path_ = directory_ + "/" + name;
  std::ofstream file(path_, std::ios::binary);
  file << content;
}

TempFile::~TempFile() {
  std::error_code ignored;
  std::filesystem::remove_all(directory_, ignored);
}

}  // namespace hypervolume::testing
