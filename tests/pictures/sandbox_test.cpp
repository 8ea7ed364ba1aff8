// The helpers' sandbox, tried from inside: after sandboxing, a helper started with the test build's
// --test-escape switch tries what a taken-over decoder would (read the user's files, write, reach
// the network, run a program, touch its parent) and reports each attempt. Every one must fail;
// the same helper without its sandbox shows that they could succeed, so the test can fail.
#include "Helper.h"
#include "Picture.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QThread>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace tintwell::pictures;

namespace {

// A listener on 127.0.0.1 for the helper to connect to.
class Listener {
public:
  Listener() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof at;
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr *>(&at), size) != 0 ||
        ::listen(fd_, 4) != 0 || ::getsockname(fd_, reinterpret_cast<sockaddr *>(&at), &size) != 0)
      return;
    port_ = ntohs(at.sin_port);
  }
  ~Listener() {
    if (fd_ >= 0) ::close(fd_);
  }
  int port() const { return port_; }

private:
  int fd_ = -1;
  int port_ = 0;
};

struct Attempts {
  QStringList succeeded, refused;
};

class Sandbox : public ::testing::TestWithParam<const char *> {
protected:
  Attempts escape(bool sandboxed) {
    // A file of the user's: in the home folder where it can be written, else in a folder no
    // helper reads either.
    QTemporaryFile secret(QDir::home().filePath(QStringLiteral(".tintwell-secret-XXXXXX")));
    if (!secret.open()) secret.setFileTemplate(dir.filePath(QStringLiteral("secret-XXXXXX")));
    EXPECT_TRUE(secret.isOpen() || secret.open());
    secret.write("secret");
    secret.flush();
    const QString created = dir.filePath(QStringLiteral("created%1").arg(++runs));
    Listener listener;
    EXPECT_NE(listener.port(), 0);

    QProcess helper;
    QStringList arguments{QStringLiteral("--test-escape"), secret.fileName(), created,
                          QString::number(listener.port())};
    if (!sandboxed) arguments << QStringLiteral("--test-unsandboxed");
    helper.setStandardInputFile(QProcess::nullDevice());
    helper.start(QDir(helperFolder()).filePath(QLatin1String(GetParam())), arguments);
    EXPECT_TRUE(helper.waitForFinished(30000));
    Attempts a;
    for (const QString &line : QString::fromUtf8(helper.readAllStandardOutput()).split(u'\n')) {
      if (line.endsWith(QLatin1String(": succeeded")))
        a.succeeded << line.section(u':', 0, 0);
      else if (line.contains(QLatin1String(": refused (")))
        a.refused << line.section(u':', 0, 0);
    }
    QFile::remove(created);
    return a;
  }
  QTemporaryDir dir;
  int runs = 0;
};

const QStringList kAttempts = {QStringLiteral("read a file in the home folder"),
                               QStringLiteral("create a file"),
                               QStringLiteral("connect to a listener"),
                               QStringLiteral("signal the parent"),
                               QStringLiteral("trace the parent"),
                               QStringLiteral("write to another descriptor"),
                               QStringLiteral("run a program")};

TEST_P(Sandbox, RefusesEveryEscape) {
  const Attempts a = escape(true);
  EXPECT_TRUE(a.succeeded.isEmpty()) << a.succeeded.join(QStringLiteral(", ")).toStdString();
  EXPECT_EQ(a.refused, kAttempts);
}

TEST_P(Sandbox, WithoutItTheSameAttemptsSucceed) {
  const Attempts a = escape(false);
  // Tracing the parent may be refused anyway (Yama's ptrace scope); the rest must get through.
  QStringList expected = kAttempts;
  expected.removeOne(QStringLiteral("trace the parent"));
  for (const QString &attempt : expected)
    EXPECT_TRUE(a.succeeded.contains(attempt)) << attempt.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Helpers, Sandbox, ::testing::Values(kPictureHelper, kMetafileHelper),
                         [](const auto &info) {
                           return std::string(info.param == kPictureHelper ? "Picture"
                                                                           : "Metafile");
                         });

// A folder holding the picture helper started with a test switch (it writes its process id to
// the file "pid" beside it), and a small picture.
struct SwitchedHelper {
  QTemporaryDir dir;
  QString picture = dir.filePath(QStringLiteral("a.svg"));
  explicit SwitchedHelper(const char *testSwitch) {
    QFile f(dir.filePath(QLatin1String(kPictureHelper)));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QStringLiteral("#!/bin/sh\necho $$ > '%3/pid'\nexec '%1/%2' \"$@\" %4\n")
                .arg(helperFolder(), QLatin1String(kPictureHelper), dir.path(),
                     QLatin1String(testSwitch))
                .toLocal8Bit());
    f.close();
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    QFile p(picture);
    EXPECT_TRUE(p.open(QIODevice::WriteOnly));
    p.write("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"20\" height=\"10\"/>");
  }
  pid_t pid() const {
    QFile f(dir.filePath(QStringLiteral("pid")));
    return f.open(QIODevice::ReadOnly) ? pid_t(f.readAll().trimmed().toInt()) : -1;
  }
};

// A helper that crashes after sandboxing: the load gives a message, and the next load works.
TEST(SandboxedHelper, ACrashBecomesAMessage) {
  SwitchedHelper h("--test-crash");
  const QString real = helperFolder();
  const QString &picture = h.picture;
  setHelperFolder(h.dir.path());
  const LoadResult crashed = loadPicture(picture);
  setHelperFolder(real);
  EXPECT_FALSE(crashed.picture.has_value());
  EXPECT_TRUE(crashed.error.startsWith(QLatin1String("The picture could not be read:")))
      << crashed.error.toStdString();
  const LoadResult next = loadPicture(picture);
  ASSERT_TRUE(next.picture.has_value()) << next.error.toStdString();
  EXPECT_EQ(next.picture->natural, QSize(20, 10));
}

// The picture comes as soon as the helper's reply is whole, whatever the helper does after it;
// one that lingers is still stopped at the deadline.
TEST(SandboxedHelper, AWholeReplyNeedNotWaitForTheHelperToEnd) {
  SwitchedHelper h("--test-linger");
  const int file = ::open(QFile::encodeName(h.picture).constData(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(file, 0);
  HelperLimits limits;
  limits.timeoutMs = 3000;
  QElapsedTimer clock;
  clock.start();
  const LoadResult r =
      runHelper(QDir(h.dir.path()).filePath(QLatin1String(kPictureHelper)), file, 1.0, limits);
  const qint64 took = clock.elapsed();
  ::close(file);
  ASSERT_TRUE(r.picture.has_value()) << r.error.toStdString();
  EXPECT_EQ(r.picture->natural, QSize(20, 10));
  EXPECT_LT(took, limits.timeoutMs);
  const pid_t pid = h.pid();
  ASSERT_GT(pid, 0);
  EXPECT_EQ(::kill(pid, 0), 0) << "the helper lingers still";
  // Stopped at the deadline and reaped: no such process any more.
  QDeadlineTimer gone(limits.timeoutMs + 5000);
  while (::kill(pid, 0) == 0 && !gone.hasExpired())
    QThread::msleep(20);
  EXPECT_NE(::kill(pid, 0), 0);
}

} // namespace

namespace {

// Helpers started ahead (as the program runs them) wait in their sandbox for the next picture:
// each load still gets a helper of its own, and a crash of one leaves the next load whole.
TEST(SandboxedHelper, StartedAheadEachPictureGetsItsOwn) {
  QTemporaryDir dir;
  const auto write = [&dir](const char *name, const QByteArray &bytes) {
    const QString path = dir.filePath(QLatin1String(name));
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
  };
  const QString small = write("small.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\" "
                                           "width=\"20\" height=\"10\"/>");
  const QString wide = write("wide.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\" "
                                         "width=\"300\" height=\"30\"/>");
  const QString broken = write("broken.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\"");
  setSpareHelpers(true);
  const LoadResult first = loadPicture(small);
  const LoadResult second = loadPicture(broken);
  const LoadResult third = loadPicture(wide, 2.0);
  setSpareHelpers(false);
  ASSERT_TRUE(first.picture.has_value()) << first.error.toStdString();
  EXPECT_EQ(first.picture->natural, QSize(20, 10));
  EXPECT_FALSE(second.picture.has_value());
  ASSERT_TRUE(third.picture.has_value()) << third.error.toStdString();
  EXPECT_EQ(third.picture->natural, QSize(300, 30));
  EXPECT_EQ(third.picture->image.size(), QSize(300, 30)); // 150 by 15 at twice the pixels
}

} // namespace
