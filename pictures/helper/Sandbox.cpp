#include "Sandbox.h"

#include "Protocol.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <fcntl.h>
#include <linux/landlock.h>
#include <sched.h>
#include <seccomp.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace tintwell::sandbox {

namespace protocol = pictures::protocol;
namespace {

// Landlock's rights by ABI version, spelt out: Debian 12's kernel headers stop at version 2.
constexpr std::uint64_t kFsAbi1 = (1ULL << 13) - 1; // execute .. make_sym
constexpr std::uint64_t kFsRefer = 1ULL << 13;      // ABI 2
constexpr std::uint64_t kFsTruncate = 1ULL << 14;   // ABI 3
constexpr std::uint64_t kFsIoctlDev = 1ULL << 15;   // ABI 5
constexpr std::uint64_t kNetTcp = 3;                // ABI 4: bind and connect
constexpr std::uint64_t kScopes = 3;                // ABI 6: abstract sockets and signals
constexpr std::uint64_t kReadOnly = LANDLOCK_ACCESS_FS_READ_FILE | LANDLOCK_ACCESS_FS_READ_DIR;

struct RulesetAttr {
  std::uint64_t handledFs;
  std::uint64_t handledNet;
  std::uint64_t scoped;
};

std::string landlock(const Options &options) {
  const long abi =
      syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION);
  if (abi < 1)
    return "this system's kernel does not offer Landlock (file access limits for programs)";
  RulesetAttr attr{kFsAbi1, 0, 0};
  std::size_t attrSize = sizeof attr.handledFs;
  if (abi >= 2) attr.handledFs |= kFsRefer;
  if (abi >= 3) attr.handledFs |= kFsTruncate;
  if (abi >= 5) attr.handledFs |= kFsIoctlDev;
  if (abi >= 4) {
    attr.handledNet = kNetTcp;
    attrSize = offsetof(RulesetAttr, scoped);
  }
  if (abi >= 6) {
    attr.scoped = kScopes;
    attrSize = sizeof attr;
  }
  const int ruleset = int(syscall(SYS_landlock_create_ruleset, &attr, attrSize, 0));
  if (ruleset < 0) return "the kernel refused to set up Landlock's file access limits";
  for (const std::string &path : options.readable) {
    const int fd = ::open(path.c_str(), O_PATH | O_CLOEXEC);
    if (fd < 0) continue; // not on this system
    struct stat st = {};
    landlock_path_beneath_attr rule = {};
    rule.allowed_access = kReadOnly;
    if (fstat(fd, &st) == 0 && !S_ISDIR(st.st_mode))
      rule.allowed_access = LANDLOCK_ACCESS_FS_READ_FILE;
    rule.parent_fd = fd;
    const long added =
        syscall(SYS_landlock_add_rule, ruleset, LANDLOCK_RULE_PATH_BENEATH, &rule, 0);
    ::close(fd);
    if (added != 0) {
      ::close(ruleset);
      return "the kernel refused a Landlock rule";
    }
  }
  const long restricted = syscall(SYS_landlock_restrict_self, ruleset, 0);
  ::close(ruleset);
  if (restricted != 0) return "the kernel refused to apply Landlock's file access limits";
  return {};
}

struct FilterFree {
  void operator()(void *ctx) const { seccomp_release(ctx); }
};

// The system calls decoding needs; everything else fails with EPERM.
std::string seccomp() {
  const std::unique_ptr<void, FilterFree> ctx(seccomp_init(SCMP_ACT_ERRNO(EPERM)));
  if (!ctx) return "the seccomp filter could not be set up";
  scmp_filter_ctx f = ctx.get();
  int bad = 0;
  auto allow = [&](int call) { bad |= seccomp_rule_add(f, SCMP_ACT_ALLOW, call, 0); };
  auto allowIf = [&](int call, scmp_arg_cmp cmp) {
    bad |= seccomp_rule_add(f, SCMP_ACT_ALLOW, call, 1, cmp);
  };
  const auto self = scmp_datum_t(getpid());

  // Reading: the picture on standard input; libraries, plug-ins and fonts the decoders load late
  // (Landlock decides which paths; opening is for reading only).
  for (int call :
       {SCMP_SYS(read), SCMP_SYS(pread64), SCMP_SYS(readv), SCMP_SYS(lseek), SCMP_SYS(fstat),
        SCMP_SYS(newfstatat), SCMP_SYS(statx), SCMP_SYS(close), SCMP_SYS(dup), SCMP_SYS(getdents64),
        SCMP_SYS(readlink), SCMP_SYS(readlinkat), SCMP_SYS(access), SCMP_SYS(faccessat),
        SCMP_SYS(faccessat2), SCMP_SYS(fcntl), SCMP_SYS(getcwd)})
    allow(call);
  // (O_TMPFILE includes O_DIRECTORY, which reading a folder needs: only its own bit counts.)
  constexpr scmp_datum_t kWriting =
      O_WRONLY | O_RDWR | O_CREAT | O_TRUNC | O_APPEND | (O_TMPFILE & ~O_DIRECTORY);
  allowIf(SCMP_SYS(openat), SCMP_A2(SCMP_CMP_MASKED_EQ, kWriting, 0));
  allowIf(SCMP_SYS(open), SCMP_A1(SCMP_CMP_MASKED_EQ, kWriting, 0));
  // The request: the picture's descriptor and the ratio, on standard input.
  allowIf(SCMP_SYS(recvmsg), SCMP_A0(SCMP_CMP_EQ, 0));
  // Writing: the reply (standard output) and diagnostics (standard error), nothing else.
  for (int call : {SCMP_SYS(write), SCMP_SYS(writev)}) {
    allowIf(call, SCMP_A0(SCMP_CMP_EQ, 1));
    allowIf(call, SCMP_A0(SCMP_CMP_EQ, 2));
  }
  // Memory.
  for (int call : {SCMP_SYS(mmap), SCMP_SYS(munmap), SCMP_SYS(mprotect), SCMP_SYS(mremap),
                   SCMP_SYS(brk), SCMP_SYS(madvise)})
    allow(call);
  // Threads (Qt scales large images on a thread pool), but no new processes: clone only with
  // CLONE_THREAD; clone3's flags cannot be inspected, so it says "not here" and glibc falls back
  // to clone. Qt gives each thread a wake-up descriptor.
  allowIf(SCMP_SYS(clone), SCMP_A0(SCMP_CMP_MASKED_EQ, CLONE_THREAD, CLONE_THREAD));
  bad |= seccomp_rule_add(f, SCMP_ACT_ERRNO(ENOSYS), SCMP_SYS(clone3), 0);
  for (int call : {SCMP_SYS(futex), SCMP_SYS(set_robust_list), SCMP_SYS(rseq),
                   SCMP_SYS(sched_yield), SCMP_SYS(sched_getaffinity), SCMP_SYS(eventfd2),
                   SCMP_SYS(gettid), SCMP_SYS(getpid), SCMP_SYS(exit), SCMP_SYS(exit_group)})
    allow(call);
  // Signals: handlers and masks, and signals to itself only (abort).
  for (int call : {SCMP_SYS(rt_sigaction), SCMP_SYS(rt_sigprocmask), SCMP_SYS(rt_sigreturn),
                   SCMP_SYS(sigaltstack)})
    allow(call);
  allowIf(SCMP_SYS(tgkill), SCMP_A0(SCMP_CMP_EQ, self));
  allowIf(SCMP_SYS(kill), SCMP_A0(SCMP_CMP_EQ, self));
  // Clocks, randomness (hash seeds), and questions about itself that change nothing.
  for (int call : {SCMP_SYS(clock_gettime), SCMP_SYS(clock_getres), SCMP_SYS(gettimeofday),
                   SCMP_SYS(nanosleep), SCMP_SYS(clock_nanosleep), SCMP_SYS(getrandom),
                   SCMP_SYS(uname), SCMP_SYS(sysinfo), SCMP_SYS(getuid), SCMP_SYS(geteuid),
                   SCMP_SYS(getgid), SCMP_SYS(getegid)})
    allow(call);
  allowIf(SCMP_SYS(prlimit64), SCMP_A2(SCMP_CMP_EQ, 0));       // reading a limit, not setting one
  allowIf(SCMP_SYS(prctl), SCMP_A0(SCMP_CMP_EQ, PR_SET_NAME)); // Qt names its threads

  if (bad != 0) return "the seccomp filter could not be set up";
  if (seccomp_load(f) != 0)
    return "this system's kernel does not offer seccomp filters (system call limits for programs)";
  return {};
}

} // namespace

void limitResources() {
  const rlimit as{protocol::kHelperAddressSpace, protocol::kHelperAddressSpace};
  setrlimit(RLIMIT_AS, &as);
  rlimit cpu{};
  if (getrlimit(RLIMIT_CPU, &cpu) == 0 &&
      (cpu.rlim_cur == RLIM_INFINITY || cpu.rlim_cur > protocol::kHelperCpuSeconds)) {
    cpu.rlim_cur = protocol::kHelperCpuSeconds;
    cpu.rlim_max = protocol::kHelperCpuSeconds + 1;
    setrlimit(RLIMIT_CPU, &cpu);
  }
  const rlimit none{0, 0};
  setrlimit(RLIMIT_CORE, &none);
}

Options defaultOptions() {
  Options o;
  o.readable = {"/usr/lib",
                "/usr/lib64",
                "/lib",
                "/lib64",
                "/usr/share/fonts",
                "/usr/local/share/fonts",
                "/usr/share/fontconfig",
                "/usr/share/mime",
                "/usr/share/locale",
                "/usr/share/icu",
                "/etc/fonts",
                "/etc/ld.so.cache",
                "/var/cache/fontconfig"};
  const char *cache = std::getenv("XDG_CACHE_HOME");
  const char *home = std::getenv("HOME");
  if (cache && cache[0] == '/')
    o.readable.push_back(std::string(cache) + "/fontconfig");
  else if (home && home[0] == '/')
    o.readable.push_back(std::string(home) + "/.cache/fontconfig");
  if (home && home[0] == '/') o.readable.push_back(std::string(home) + "/.fonts");
  return o;
}

std::string enterSandbox(const Options &options) {
  if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0)
    return "this system's kernel does not let a program give up privileges (no_new_privs)";
  if (std::string why = landlock(options); !why.empty()) return why;
  return seccomp();
}

} // namespace tintwell::sandbox
