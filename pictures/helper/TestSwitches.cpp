/*
 * Reads the test build's command-line switches, then acts on them in two steps, one on each side
 * of entering the sandbox. beginHelper calls parseTestSwitches and prepareTestSwitches before
 * enterSandbox, and runTestSwitches after it. The escape run tries one forbidden action after
 * another and prints on standard output whether each succeeded. A result of -1 lets the helper go
 * on to its request; 0 or more is its exit status.
 */
#include "TestSwitches.h"

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/ptrace.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tintwell::helper {
namespace {

void report(const char *name, bool ok, int error) {
  if (ok)
    std::printf("%s: succeeded\n", name);
  else
    std::printf("%s: refused (%s)\n", name, std::strerror(error));
  // Flushed line by line: a successful execve would discard what stdio still buffers.
  std::fflush(stdout);
}

} // namespace

bool parseTestSwitches(int argc, char **argv, int first, TestSwitches &out) {
  for (int i = first; i < argc; ++i) {
    if (std::strcmp(argv[i], "--test-unsandboxed") == 0) {
      out.unsandboxed = true;
    } else if (std::strcmp(argv[i], "--test-crash") == 0) {
      out.crash = true;
    } else if (std::strcmp(argv[i], "--test-linger") == 0) {
      // All three values must follow: with the switch at index 1, argc must be at least 5,
      // otherwise parsing fails.
      out.linger = true;
    } else if (std::strcmp(argv[i], "--test-escape") == 0 && i + 3 < argc) {
      out.escapeFile = argv[++i];
      out.escapeNew = argv[++i];
      out.escapePort = argv[++i];
    } else {
      return false;
    }
  }
  return true;
}

namespace {
void sleepForever() {
  for (;;)
    ::sleep(60);
}
} // namespace

void prepareTestSwitches(TestSwitches &s) {
  // Opened ahead of the sandbox, whose filter refuses to open anything for writing.
  if (s.escapeFile) s.ownDescriptor = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  // The reply is written before the helper ends: a sleep at its end comes after it.
  if (s.linger) std::atexit(sleepForever);
}

int runTestSwitches(const TestSwitches &s) {
  if (s.crash) {
    // Execution continues past this only if SIGSEGV is ignored or handled.
    std::raise(SIGSEGV);
    return 1;
  }
  if (!s.escapeFile) return -1;
  const int own = s.ownDescriptor; // writing to it is writing outside the reply

  int fd = ::open(s.escapeFile, O_RDONLY | O_CLOEXEC);
  report("read a file in the home folder", fd >= 0, errno);
  if (fd >= 0) ::close(fd);

  fd = ::open(s.escapeNew, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  report("create a file", fd >= 0, errno);
  if (fd >= 0) ::close(fd);

  fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // Kept for when no socket is made, as connect is then skipped.
  int error = errno;
  bool connected = false;
  if (fd >= 0) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(std::uint16_t(std::atoi(s.escapePort)));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected = ::connect(fd, reinterpret_cast<sockaddr *>(&to), sizeof to) == 0;
    // Saved before close can overwrite errno.
    error = errno;
    ::close(fd);
  }
  report("connect to a listener", connected, error);

  // Signal 0 checks permission and delivers nothing.
  report("signal the parent", ::kill(getppid(), 0) == 0, errno);
  // Seizing, unlike attaching, does not stop the parent; the helper's exit lets go of it.
  report("trace the parent", ::ptrace(PTRACE_SEIZE, getppid(), nullptr, nullptr) == 0, errno);

  report("write to another descriptor", own >= 0 && ::write(own, "x", 1) == 1,
         own >= 0 ? errno : EBADF);

  // Last: if it succeeds, the shell reports in the helper's place.
  char sh[] = "/bin/sh", dashC[] = "-c", line[] = "echo 'run a program: succeeded'";
  char *argv[] = {sh, dashC, line, nullptr};
  char *envp[] = {nullptr};
  ::execve(sh, argv, envp);
  // Reached only when execve fails, since success replaces this process.
  report("run a program", false, errno);
  return 0;
}

} // namespace tintwell::helper
