/*
 * Renders a metafile by handing its bytes to a separate helper program and accepting the reply
 * only if it matches the request. The frame size comes from the header or, when that leaves it
 * unknown, from a first helper run with --measure; the raster size computed from it is then passed
 * to a drawing run. Each run forks a process under memory, CPU and wall-clock limits, collects its
 * output and waits for it. An outcome may hold partial output, so it goes through runError before
 * its header is parsed.
 */
#include "Metafile.h"

#include "Fd.h"
#include "Fit.h"
#include "Format.h"
#include "Picture.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <ctime>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tintwell::pictures {
namespace {

// The monotonic clock keeps a deadline valid when the system time is changed during a run.
long long nowMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1000LL + ts.tv_nsec / 1000000;
}

// The input as a file descriptor positioned at its start: the helper reads it as its standard
// input, and we never write into a pipe the helper may have stopped reading.
int inputFile(const QByteArray &bytes) {
  int fd = memfd_create("tintwell-metafile-input", MFD_CLOEXEC);
  if (fd < 0) {
    FILE *f = std::tmpfile();
    if (!f) return -1;
    // The duplicate keeps the temporary file open after fclose has closed the stream's own
    // descriptor.
    fd = ::dup(fileno(f));
    std::fclose(f);
    if (fd < 0) return -1;
  }
  const char *p = bytes.constData();
  qsizetype left = bytes.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, p, std::size_t(left));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ::close(fd);
      return -1;
    }
    // A write may take only part of the data, so the loop goes on from where it stopped.
    p += n;
    left -= n;
  }
  ::lseek(fd, 0, SEEK_SET);
  // The caller owns the descriptor. The child's copy shares its offset, hence the rewind before it
  // is handed out.
  return fd;
}

// With started false no process was created and status means nothing. The three flags after it
// tell why the parent gave up on the helper.
struct Outcome {
  QByteArray out;
  QByteArray err;
  int status = 0;
  bool started = false;
  bool timedOut = false;
  bool tooMuchOutput = false;
  bool cancelled = false;
};

// How often a running helper is checked for a stop request.
constexpr int kStopPollMs = 20;

Outcome run(const QString &helper, const QList<QByteArray> &arguments, const QByteArray &input,
            const MetafileLimits &limits, const std::stop_token &stop) {
  Outcome o;
  Fd in(inputFile(input));
  int outPipe[2], errPipe[2];
  if (in.get() < 0 || pipe2(outPipe, O_CLOEXEC) != 0) return o;
  Fd outRead(outPipe[0]), outWrite(outPipe[1]);
  if (pipe2(errPipe, O_CLOEXEC) != 0) return o;
  Fd errRead(errPipe[0]), errWrite(errPipe[1]);

  const QByteArray program = QFile::encodeName(helper);
  // Built before the fork, because allocating memory is not async-signal-safe in the child.
  std::vector<char *> argv{const_cast<char *>(program.constData())};
  for (const QByteArray &a : arguments)
    argv.push_back(const_cast<char *>(a.constData()));
  argv.push_back(nullptr);
  const rlimit as{limits.addressSpace, limits.addressSpace};
  // Passing the soft limit raises SIGXCPU; the hard limit, one second later, kills even a helper
  // that ignores that signal.
  const rlimit cpu{limits.cpuSeconds, limits.cpuSeconds + 1};
  const rlimit none{0, 0};

  const pid_t pid = fork();
  if (pid < 0) return o;
  if (pid == 0) {
    // Child: only async-signal-safe calls until exec.
    if (dup2(in.get(), 0) < 0 || dup2(outPipe[1], 1) < 0 || dup2(errPipe[1], 2) < 0) _exit(127);
    // Runs after dup2, whose copies at 0, 1 and 2 must survive. It also catches descriptors
    // without the close-on-exec flag, such as the one dup returns in inputFile.
    close_range(3, ~0U, 0); // nothing else of ours leaks into the helper
    setrlimit(RLIMIT_AS, &as);
    setrlimit(RLIMIT_CPU, &cpu);
    setrlimit(RLIMIT_CORE, &none);
    execv(argv[0], argv.data());
    // A failed exec thus looks like a helper exiting with 127, and runError answers with its
    // general message.
    _exit(127);
  }
  o.started = true;
  in.reset();
  // While the parent held a write end, its reads would never see end of file and the loop would
  // run to the deadline.
  outWrite.reset();
  errWrite.reset();

  // Each run gets the full timeout, so a metafile that must be measured first can take up to twice
  // as long.
  const long long deadline = nowMs() + limits.timeoutMs;
  bool outOpen = true, errOpen = true;
  char buffer[65536];
  while (outOpen || errOpen) {
    const long long left = deadline - nowMs();
    if (left <= 0) {
      o.timedOut = true;
      break;
    }
    if (stop.stop_requested()) {
      o.cancelled = true;
      break;
    }
    // poll ignores a negative descriptor and leaves its revents 0, so a closed stream is skipped
    // below.
    pollfd fds[2] = {{outOpen ? outRead.get() : -1, POLLIN, 0},
                     {errOpen ? errRead.get() : -1, POLLIN, 0}};
    // With 500 ms left this waits at most 20 ms, with 7 ms left at most 7, so both a stop request
    // and the deadline are noticed promptly.
    const int ready = poll(fds, 2, int(std::min<long long>(left, kStopPollMs)));
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) break;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        (i == 0 ? outOpen : errOpen) = false;
        continue;
      }
      QByteArray &sink = i == 0 ? o.out : o.err;
      // Further complaints are still read, then dropped: a helper blocked on a full error pipe
      // could not finish its picture.
      if (i == 1 && sink.size() > 4096) continue; // keep only the start of any complaint
      sink.append(buffer, n);
    }
    // Checked after each round of reading, so the output exceeds the limit by at most one buffer.
    if (o.out.size() > limits.maxOutput) {
      o.tooMuchOutput = true;
      break;
    }
  }
  if (o.timedOut || o.tooMuchOutput || o.cancelled) ::kill(pid, SIGKILL);
  // The pipes are closed: a helper still running now is stopped at the deadline.
  for (;;) {
    // Does not block, since a helper can close both streams and keep running.
    const pid_t r = waitpid(pid, &o.status, WNOHANG);
    if (r == pid) break;
    if (r < 0 && errno != EINTR) break;
    if (nowMs() >= deadline || stop.stop_requested()) {
      // Set for a stop request too; runError tests for cancellation first, so that case is not
      // reported as a timeout.
      o.timedOut = true;
      ::kill(pid, SIGKILL);
      waitpid(pid, &o.status, 0);
      break;
    }
    usleep(2000);
  }
  return o;
}

QString firstLine(const QByteArray &text) {
  QString line = QString::fromLocal8Bit(text.left(300)).section(u'\n', 0, 0).trimmed();
  return line;
}

} // namespace

namespace {

// The outcome of one helper run as an error for the user; empty when it ended well.
QString runError(const Outcome &o, const std::stop_token &stop) {
  if (!o.started)
    return QStringLiteral("Metafiles cannot be shown: the metafile renderer could not start.");
  // Must precede the timeout test. A stop that arrives after the helper ended well also counts as
  // cancelled.
  if (o.cancelled || stop.stop_requested()) return QLatin1String(kCancelledError);
  if (o.timedOut) return QStringLiteral("The metafile took too long to render and was given up.");
  if (o.tooMuchOutput)
    return QStringLiteral("The metafile renderer returned an implausibly large picture.");
  // Kills by the parent were sorted out above, so this is a crash or a signal from a limit, such
  // as too much CPU time.
  if (WIFSIGNALED(o.status))
    return QStringLiteral("The metafile is damaged: rendering it failed (signal %1).")
        .arg(WTERMSIG(o.status));
  if (!WIFEXITED(o.status) || WEXITSTATUS(o.status) != 0) {
    const QString reason = firstLine(o.err);
    // The helper's own words reach the user only with exit code 1 and a closing full stop;
    // anything else gets the general sentence.
    return reason.endsWith(u'.') && WEXITSTATUS(o.status) == 1
               ? reason
               : QStringLiteral("The metafile could not be rendered.");
  }
  return {};
}

// "TWMF" and `count` numbers (each 0..32768) on the first line of the helper's output.
bool parseHeader(const QByteArray &out, int count, int *values, qsizetype *headerEnd) {
  const qsizetype newline = out.indexOf('\n');
  const QList<QByteArray> fields = out.left(newline).split(' ');
  // Without a newline indexOf gives -1, so ok is false and no field is read.
  bool ok = newline > 0 && fields.size() == count + 1 && fields[0] == "TWMF";
  for (int i = 0; ok && i < count; ++i) {
    values[i] = fields[i + 1].toInt(&ok);
    ok = ok && values[i] >= 0 && values[i] <= kMaxMetafileSide;
  }
  *headerEnd = newline + 1;
  return ok;
}

QString frameError(FrameStatus status) {
  switch (status) {
  case FrameStatus::TooLarge: return QStringLiteral("The metafile's frame is implausibly large.");
  case FrameStatus::NoResolution:
    return QStringLiteral("The metafile's header gives no resolution.");
  default: return QStringLiteral("The data is not a Windows metafile.");
  }
}

} // namespace

MetafileRender renderMetafile(const QString &helper, const QByteArray &bytes,
                              qreal devicePixelRatio, const MetafileLimits &limits,
                              std::stop_token stop) {
  MetafileRender r;
  if (helper.isEmpty() || !QFileInfo(helper).isExecutable()) {
    r.error = QStringLiteral("Metafiles cannot be shown: the metafile renderer is missing.");
    return r;
  }
  const QString garbage = QStringLiteral("The metafile renderer returned garbage.");
  // The natural size from the header; a plain WMF's only from the helper, which measures it.
  const auto *data = reinterpret_cast<const unsigned char *>(bytes.constData());
  MetafileFrame frame = metafileFrame(data, std::size_t(bytes.size()));
  if (frame.status == FrameStatus::Unknown) {
    const Outcome measured = run(helper, {QByteArrayLiteral("--measure")}, bytes, limits, stop);
    r.error = runError(measured, stop);
    if (!r.error.isEmpty()) return r;
    int v[2] = {};
    qsizetype end = 0;
    // A measurement is the header alone: "TWMF 640 480\n" has its newline at 12, so end is 13, the
    // whole size.
    if (!parseHeader(measured.out, 2, v, &end) || end != measured.out.size()) {
      r.error = garbage;
      return r;
    }
    frame = checkedFrame(v[0], v[1]);
  }
  if (frame.status != FrameStatus::Known) {
    r.error = frameError(frame.status);
    return r;
  }

  // The raster is worked out here, once, and the helper draws exactly that.
  const FitSize raster = rasterSize(fitToBox(frame.natural.width, frame.natural.height),
                                    saneDevicePixelRatio(devicePixelRatio));
  const Outcome o =
      run(helper, {QByteArray::number(raster.width), QByteArray::number(raster.height)}, bytes,
          limits, stop);
  r.error = runError(o, stop);
  if (!r.error.isEmpty()) return r;

  // "TWMF naturalW naturalH rasterW rasterH\n" then PNG data.
  int v[4] = {};
  qsizetype end = 0;
  // The reply must repeat both the natural size and the requested raster; a helper that measured
  // or drew something else is refused.
  if (!parseHeader(o.out, 4, v, &end) ||
      QSize(v[0], v[1]) != QSize(frame.natural.width, frame.natural.height) ||
      QSize(v[2], v[3]) != QSize(raster.width, raster.height)) {
    r.error = garbage;
    return r;
  }
  r.natural = QSize(v[0], v[1]);
  // An empty raster is no error: the result carries the natural size and a null image.
  if (raster.width <= 0 || raster.height <= 0) return r;
  QImage image;
  if (!image.loadFromData(o.out.mid(end), "PNG") ||
      image.size() != QSize(raster.width, raster.height)) {
    r.error = garbage;
    return r;
  }
  r.image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  return r;
}

} // namespace tintwell::pictures
