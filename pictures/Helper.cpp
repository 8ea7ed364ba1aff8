#include "Helper.h"

#include "Fd.h"
#include "Fit.h"
#include "Format.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tintwell::pictures {
namespace {

long long nowMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1000LL + ts.tv_nsec / 1000000;
}

struct Outcome {
  QByteArray out;
  int status = 0;
  bool started = false;
  bool timedOut = false;
  bool tooMuchOutput = false;
  bool cancelled = false;
};

// How often a running helper is checked for a stop request.
constexpr int kStopPollMs = 20;
// The exit status of a child whose exec failed.
constexpr int kExecFailed = 127;
// The reply pipe's size: /proc/sys/fs/pipe-max-size's default.
constexpr int kReplyPipeBytes = 1 << 20;

// The helper's environment: the program's, with glibc asked to give large allocations 2 MB pages
// where the system hands them out on request (transparent huge pages in "madvise" mode, the
// default of Debian's kernels). A decoder that holds a whole picture (a lossless WebP, a
// progressive JPEG's coefficients) otherwise takes a page fault for every 4 KB it touches, and
// on a virtual machine those faults cost more than the decoding: a 33 MB lossless WebP loads in
// 270 ms instead of 630. A tunable the user set already is left as it is.
class HelperEnvironment {
public:
  HelperEnvironment() {
    bool tunables = false;
    for (char **e = environ; *e; ++e) {
      tunables = tunables || std::strncmp(*e, "GLIBC_TUNABLES=", 15) == 0;
      pointers_.push_back(*e);
    }
    if (!tunables) pointers_.push_back(const_cast<char *>(kHugePages));
    pointers_.push_back(nullptr);
  }
  char **get() { return pointers_.data(); }

private:
  static constexpr const char *kHugePages = "GLIBC_TUNABLES=glibc.malloc.hugetlb=1";
  std::vector<char *> pointers_;
};

// A started helper: its process, the socket its request goes to, the pipe its reply comes from.
struct Process {
  pid_t pid = -1;
  Fd request, reply;
};

Process spawn(const QString &helper, const HelperLimits &limits) {
  Process p;
  int sockets[2], replyPipe[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets) != 0) return p;
  Fd requestOurs(sockets[0]), requestTheirs(sockets[1]);
  if (pipe2(replyPipe, O_CLOEXEC) != 0) return p;
  Fd replyOurs(replyPipe[0]), replyTheirs(replyPipe[1]);
  // A pipe that holds a small picture's whole reply, so that the helper writes it and ends
  // without waiting for us to read (the default 64 KiB holds a 128x128 raster); as large as an
  // unprivileged process may ask for by default, else as it was.
  fcntl(replyOurs.get(), F_SETPIPE_SZ, kReplyPipeBytes);

  const QByteArray program = QFile::encodeName(helper);
  char *argv[] = {const_cast<char *>(program.constData()), nullptr};
  const rlimit as{limits.addressSpace, limits.addressSpace};
  const rlimit cpu{limits.cpuSeconds, limits.cpuSeconds + 1};
  const rlimit none{0, 0};
  HelperEnvironment environment; // made here: the child below may allocate nothing

  // vfork: the child borrows our memory until it execs, so starting a helper costs no copy of
  // this program's page tables, however large the program has grown.
  const pid_t pid = vfork();
  if (pid < 0) return p;
  if (pid == 0) {
    // Child: only system calls that touch no memory of ours until exec. Standard error stays
    // the program's, for the helper's diagnostics.
    if (dup2(requestTheirs.get(), 0) < 0 || dup2(replyTheirs.get(), 1) < 0) _exit(kExecFailed);
    close_range(3, ~0U, 0); // nothing else of ours leaks into the helper
    setrlimit(RLIMIT_AS, &as);
    setrlimit(RLIMIT_CPU, &cpu);
    setrlimit(RLIMIT_CORE, &none);
    execve(argv[0], argv, environment.get());
    _exit(kExecFailed);
  }
  p.pid = pid;
  p.request = std::move(requestOurs);
  p.reply = std::move(replyOurs);
  return p;
}

// Hands the picture to the helper. A helper that is gone already is noticed by its ending.
void sendRequest(const Process &p, int file, double ratio) {
  protocol::RequestMessage message;
  std::memcpy(message.request.magic, protocol::kRequestMagic, sizeof message.request.magic);
  message.request.version = protocol::kVersion;
  message.request.devicePixelRatio = ratio;
  cmsghdr *c = CMSG_FIRSTHDR(&message.header);
  c->cmsg_level = SOL_SOCKET;
  c->cmsg_type = SCM_RIGHTS;
  c->cmsg_len = CMSG_LEN(sizeof(int));
  std::memcpy(CMSG_DATA(c), &file, sizeof file);
  while (::sendmsg(p.request.get(), &message.header, MSG_NOSIGNAL) < 0 && errno == EINTR) {
  }
}

// The length of the reply whose start `out` holds, by its header's own count; 0 while the header
// is not yet whole or when it is not believable.
std::size_t announcedSize(const QByteArray &out) {
  protocol::ReplyHeader h{};
  if (out.size() < qsizetype(sizeof h)) return 0;
  std::memcpy(&h, out.constData(), sizeof h);
  if (h.messageBytes > protocol::kMaxMessageBytes) return 0;
  std::size_t size = sizeof h + h.messageBytes;
  if (protocol::Status(h.status) == protocol::Status::Picture) {
    if (h.rasterWidth < 0 || h.rasterHeight < 0 || h.rasterWidth > kMaxRasterSide ||
        h.rasterHeight > kMaxRasterSide)
      return 0;
    size += std::size_t(h.rasterWidth) * std::size_t(h.rasterHeight) * 4;
  }
  return size;
}

bool wholeReply(const QByteArray &out) {
  const std::size_t size = announcedSize(out);
  return size > 0 && size == std::size_t(out.size());
}

enum class Ending { Ended, TimedOut, Cancelled };

// Waits for the helper to end, and stops it at the deadline or on a stop request. Its pidfd says
// the moment it ends (where the kernel has none, a millisecond's sleep stands in).
Ending awaitEnd(pid_t pid, long long deadline, const std::stop_token &stop, int &status) {
  const Fd ending(static_cast<int>(syscall(SYS_pidfd_open, pid, 0)));
  for (;;) {
    const pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid || (r < 0 && errno != EINTR)) return Ending::Ended;
    if (nowMs() >= deadline || stop.stop_requested()) {
      ::kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return stop.stop_requested() ? Ending::Cancelled : Ending::TimedOut;
    }
    if (ending) {
      pollfd end[1] = {{ending.get(), POLLIN, 0}};
      poll(end, 1, int(std::clamp<long long>(deadline - nowMs(), 0, kStopPollMs)));
    } else {
      usleep(1000);
    }
  }
}

// Helpers started ahead, one a helper program, waiting (sandboxed) for their picture: a load
// then costs no start-up. Off unless the program asks for it.
struct Spares {
  std::mutex mutex;
  bool enabled = false;
  std::map<QString, Process> waiting;
};

// Never destroyed: a reaper thread may start a spare while the program ends.
Spares &spares() {
  static Spares &s = *new Spares;
  return s;
}

bool alive(const Process &p) {
  int status = 0;
  return p.pid > 0 && waitpid(p.pid, &status, WNOHANG) == 0;
}

// A waiting helper of this program if there is one still alive, else a new one.
Process start(const QString &helper, const HelperLimits &limits) {
  Spares &s = spares();
  {
    const std::lock_guard lock(s.mutex);
    const auto it = s.waiting.find(helper);
    if (it != s.waiting.end()) {
      Process p = std::move(it->second);
      s.waiting.erase(it);
      if (alive(p)) return p;
    }
  }
  return spawn(helper, limits);
}

void startSpare(const QString &helper) {
  Spares &s = spares();
  const std::lock_guard lock(s.mutex);
  if (!s.enabled || s.waiting.count(helper)) return;
  Process p = spawn(helper, {});
  if (p.pid > 0) s.waiting.emplace(helper, std::move(p));
}

Outcome run(const QString &helper, double ratio, int file, const HelperLimits &limits,
            const std::stop_token &stop) {
  Outcome o;
  Process p = start(helper, limits);
  if (p.pid < 0) return o;
  o.started = true;
  const pid_t pid = p.pid;
  sendRequest(p, file, ratio);
  p.request.reset();

  const long long deadline = nowMs() + limits.timeoutMs;
  // Read straight into the reply: once the first bytes are in, at most a raster follows.
  constexpr qsizetype kChunk = 1 << 16;
  for (;;) {
    const long long left = deadline - nowMs();
    if (left <= 0) {
      o.timedOut = true;
      break;
    }
    if (stop.stop_requested()) {
      o.cancelled = true;
      break;
    }
    pollfd fds[1] = {{p.reply.get(), POLLIN, 0}};
    const int ready = poll(fds, 1, int(std::min<long long>(left, kStopPollMs)));
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) break;
    if (ready == 0) continue;
    const qsizetype have = o.out.size();
    if (have >= qsizetype(protocol::kMaxReplyBytes)) {
      // The reply is as long as one may be: anything more is too much.
      char extra;
      const ssize_t more = ::read(p.reply.get(), &extra, 1);
      if (more < 0 && errno == EINTR) continue;
      o.tooMuchOutput = more > 0;
      break;
    }
    // The header first, then room for what it announces: memory that is never written to is
    // never asked for (a fresh page costs a fault).
    qsizetype room = qsizetype(sizeof(protocol::ReplyHeader)) - have;
    if (room <= 0) {
      const qsizetype announced = qsizetype(announcedSize(o.out));
      if (announced > have) o.out.reserve(announced);
      room =
          std::min(std::max(announced - have, kChunk), qsizetype(protocol::kMaxReplyBytes) - have);
    }
    o.out.resize(have + room);
    const ssize_t n = ::read(p.reply.get(), o.out.data() + have, std::size_t(room));
    o.out.resize(have + std::max<qsizetype>(n, 0));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
  }
  if (o.timedOut || o.tooMuchOutput || o.cancelled) {
    ::kill(pid, SIGKILL);
    awaitEnd(pid, deadline, stop, o.status);
  } else if (wholeReply(o.out)) {
    // What the helper had to say is said; its teardown need not hold the picture up, nor need
    // the start of the next picture's helper.
    std::thread([helper, pid, deadline] {
      startSpare(helper);
      int status = 0;
      awaitEnd(pid, deadline, {}, status);
    }).detach();
    return o;
  } else {
    // A reply cut short: how the helper ended says why.
    const Ending e = awaitEnd(pid, deadline, stop, o.status);
    o.timedOut = e == Ending::TimedOut;
    o.cancelled = e == Ending::Cancelled;
  }
  // The next picture's helper starts now, while the user looks at this one.
  startSpare(helper);
  return o;
}

LoadResult fail(const QString &error) {
  return LoadResult{std::nullopt, error};
}

QString unreadable(const QString &why) {
  return QStringLiteral("The picture could not be read: %1.").arg(why);
}

// The outcome of one helper run as an error for the user; empty when it ended well.
QString runError(const Outcome &o, const std::stop_token &stop) {
  if (o.cancelled || stop.stop_requested()) return QLatin1String(kCancelledError);
  if (!o.started ||
      (WIFEXITED(o.status) && WEXITSTATUS(o.status) == kExecFailed && o.out.isEmpty()))
    return QStringLiteral("Pictures cannot be shown: the picture decoder could not start.");
  if (o.timedOut || (WIFSIGNALED(o.status) && WTERMSIG(o.status) == SIGXCPU))
    return QStringLiteral("The picture took too long to decode and was given up.");
  if (o.tooMuchOutput) return unreadable(QStringLiteral("its decoder returned too much data"));
  if (WIFSIGNALED(o.status))
    return unreadable(QStringLiteral("its decoder stopped on signal %1 (%2)")
                          .arg(WTERMSIG(o.status))
                          .arg(QString::fromLocal8Bit(sigabbrev_np(WTERMSIG(o.status)))));
  if (!WIFEXITED(o.status) || WEXITSTATUS(o.status) != 0)
    return unreadable(QStringLiteral("its decoder failed"));
  return {};
}

// Premultiplied pixels whose colour exceeds their alpha are not valid; they are clamped.
void clampToAlpha(QImage &image) {
  for (int y = 0; y < image.height(); ++y) {
    auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      const QRgb p = row[x];
      const int a = qAlpha(p);
      if (qRed(p) > a || qGreen(p) > a || qBlue(p) > a)
        row[x] = qRgba(std::min(qRed(p), a), std::min(qGreen(p), a), std::min(qBlue(p), a), a);
    }
  }
}

LoadResult readReply(const QByteArray &out, qreal ratio) {
  const QString garbage = unreadable(QStringLiteral("its decoder returned garbage"));
  protocol::ReplyHeader h{};
  if (out.size() < qsizetype(sizeof h)) return fail(garbage);
  std::memcpy(&h, out.constData(), sizeof h);
  if (std::memcmp(h.magic, protocol::kMagic, sizeof h.magic) != 0 ||
      h.version != protocol::kVersion || h.messageBytes > protocol::kMaxMessageBytes)
    return fail(garbage);
  const qsizetype messageAt = qsizetype(sizeof h);
  const qsizetype pixelsAt = messageAt + qsizetype(h.messageBytes);
  if (out.size() < pixelsAt) return fail(garbage);
  const QString message = QString::fromUtf8(out.constData() + messageAt, h.messageBytes);
  switch (protocol::Status(h.status)) {
  case protocol::Status::Refused:
  case protocol::Status::NoSandbox:
    if (message.isEmpty() || out.size() != pixelsAt) return fail(garbage);
    if (protocol::Status(h.status) == protocol::Status::NoSandbox)
      return fail(QStringLiteral("Pictures cannot be shown safely: %1.").arg(message));
    return fail(message);
  case protocol::Status::Picture: break;
  default: return fail(garbage);
  }
  if (h.kind > std::uint32_t(protocol::Kind::Other) || h.naturalWidth < 0 || h.naturalHeight < 0)
    return fail(garbage);
  const FitSize fitted = fitToBox(h.naturalWidth, h.naturalHeight);
  const FitSize raster = rasterSize(fitted, ratio);
  if (h.rasterWidth != raster.width || h.rasterHeight != raster.height ||
      out.size() - pixelsAt != qsizetype(raster.width) * raster.height * 4)
    return fail(garbage);
  LoadedPicture p;
  p.natural = QSize(h.naturalWidth, h.naturalHeight);
  p.fitted = QSize(fitted.width, fitted.height);
  p.kind = PictureKind(h.kind);
  if (raster.width > 0 && raster.height > 0) {
    QImage image(raster.width, raster.height, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) return fail(QLatin1String(kNotEnoughMemoryError));
    const char *pixels = out.constData() + pixelsAt;
    const std::size_t rowBytes = std::size_t(raster.width) * 4;
    for (int y = 0; y < raster.height; ++y)
      std::memcpy(image.scanLine(y), pixels + std::size_t(y) * rowBytes, rowBytes);
    clampToAlpha(image);
    image.setDevicePixelRatio(ratio);
    p.image = std::move(image);
  }
  return LoadResult{std::move(p), {}};
}

} // namespace

void setSpareHelpers(bool enabled) {
  Spares &s = spares();
  const std::lock_guard lock(s.mutex);
  s.enabled = enabled;
  if (enabled) return;
  for (auto &[helper, p] : s.waiting) {
    ::kill(p.pid, SIGKILL);
    waitpid(p.pid, nullptr, 0);
  }
  s.waiting.clear();
}

void prestartHelper(const QString &helper) {
  if (QFileInfo(helper).isExecutable()) startSpare(helper);
}

LoadResult runHelper(const QString &helper, int file, qreal devicePixelRatio,
                     const HelperLimits &limits, std::stop_token stop) {
  if (stop.stop_requested()) return fail(QLatin1String(kCancelledError));
  if (helper.isEmpty() || !QFileInfo(helper).isExecutable())
    return fail(QStringLiteral("Pictures cannot be shown: the picture decoder (%1) is missing.")
                    .arg(QFileInfo(helper).fileName()));
  const double ratio = saneDevicePixelRatio(devicePixelRatio);
  const Outcome o = run(helper, ratio, file, limits, stop);
  if (const QString error = runError(o, stop); !error.isEmpty()) return fail(error);
  return readReply(o.out, ratio);
}

} // namespace tintwell::pictures
