/*
 * Runs benchmark jobs in forked children and collects each child's wall time, peak resident memory
 * and exit status through wait4. MeasureInChild runs a function and sends its row count back over
 * a pipe; MeasureProgram execs a program with optional redirected standard streams and extra
 * environment. Both flush stdout before forking so text buffered in the parent is not printed
 * again by the child.
 */
#include "bench/bench_support.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "dataaccess/connection.h"
#include "dataaccess/query.h"

namespace qs::bench {
namespace {

using Clock = std::chrono::steady_clock;

// Waits for `child` and fills the time since `start` and its peak memory
// (ru_maxrss, which the kernel keeps across exec).
void Collect(pid_t child, Clock::time_point start, JobFigures& figures) {
  int status = 0;
  rusage usage{};
  // When wait4 fails the figures keep their defaults, so ok stays false.
  if (wait4(child, &status, 0, &usage) != child) return;
  figures.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  // Linux reports ru_maxrss in kilobytes: 204800 kB becomes 200.0 MB.
  figures.peak_megabytes = static_cast<double>(usage.ru_maxrss) / 1024.0;
  figures.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void RedirectOrExit(const std::string& path, int flags, int target) {
  if (path.empty()) return;
  int descriptor = open(path.c_str(), flags, 0644);
  if (descriptor < 0 || dup2(descriptor, target) < 0) {
    std::perror(path.c_str());
    // _Exit skips the parent's exit handlers and its copied stdio buffers.
    std::_Exit(127);
  }
  close(descriptor);
}

}  // namespace

JobFigures MeasureInChild(const std::string& label, const std::function<std::int64_t()>& job) {
  JobFigures figures;
  int rows_pipe[2];
  if (pipe(rows_pipe) != 0) return figures;
  std::fflush(stdout);
  auto start = Clock::now();
  pid_t child = fork();
  if (child == 0) {
    close(rows_pipe[0]);
    std::int64_t rows = 0;
    try {
      rows = job();
    } catch (const std::exception& error) {
      std::fprintf(stderr, "%s: %s\n", label.c_str(), error.what());
      std::_Exit(1);
    }
    // This flush is needed because _Exit would drop whatever the job printed.
    std::fflush(stdout);
    if (write(rows_pipe[1], &rows, sizeof rows) != static_cast<ssize_t>(sizeof rows)) std::_Exit(1);
    std::_Exit(0);
  }
  // With the parent's write end closed, the read ends at end of file if the child dies before
  // writing.
  close(rows_pipe[1]);
  if (child > 0) {
    // A short read, as after a thrown job, leaves rows at 0.
    if (read(rows_pipe[0], &figures.rows, sizeof figures.rows) != static_cast<ssize_t>(sizeof figures.rows)) {
      figures.rows = 0;
    }
    Collect(child, start, figures);
  }
  close(rows_pipe[0]);
  return figures;
}

JobFigures MeasureProgram(const std::vector<std::string>& arguments, const std::string& input_path,
                          const std::string& output_path, const std::vector<std::string>& environment) {
  JobFigures figures;
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  std::fflush(stdout);
  auto start = Clock::now();
  pid_t child = fork();
  if (child == 0) {
    RedirectOrExit(input_path, O_RDONLY, STDIN_FILENO);
    RedirectOrExit(output_path, O_WRONLY | O_CREAT | O_TRUNC, STDOUT_FILENO);
    // putenv keeps these pointers, which stay valid until exec.
    for (const std::string& setting : environment) putenv(const_cast<char*>(setting.c_str()));
    execvp(argv[0], argv.data());
    std::perror(argv[0]);
    std::_Exit(127);
  }
  if (child > 0) Collect(child, start, figures);
  return figures;
}

void Run(data::Connection& connection, const std::string& sql) {
  data::Command command(connection);
  command.SetCommandText(sql);
  command.Execute();
}

std::string MakeBenchFolder(const std::string& stem) {
  std::string folder = "/tmp/" + stem + "-XXXXXX";
  // mkdtemp rewrites the trailing XXXXXX in place.
  if (mkdtemp(folder.data()) == nullptr) return {};
  return folder + "/";
}

}  // namespace qs::bench
