#include "Reply.h"

#include "Sandbox.h"
#ifdef TINTWELL_TEST_SWITCHES
#include "TestSwitches.h"
#endif

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <malloc.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

namespace tintwell::helper {
namespace {

using namespace pictures::protocol;

bool writeAll(const void *data, std::size_t size) {
  const auto *p = static_cast<const char *>(data);
  while (size > 0) {
    const ssize_t n = ::write(1, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= std::size_t(n);
  }
  return true;
}

ReplyHeader header(Status status) {
  ReplyHeader h{};
  std::memcpy(h.magic, kMagic, sizeof h.magic);
  h.version = kVersion;
  h.status = std::uint32_t(status);
  return h;
}

} // namespace

namespace {
bool receiveRequest(int &picture, double &devicePixelRatio) {
  RequestMessage message;
  const Request &request = message.request;
  ssize_t n;
  do {
    n = ::recvmsg(0, &message.header, MSG_CMSG_CLOEXEC | MSG_WAITALL);
  } while (n < 0 && errno == EINTR);
  picture = -1;
  for (cmsghdr *c = CMSG_FIRSTHDR(&message.header); c; c = CMSG_NXTHDR(&message.header, c))
    if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_RIGHTS &&
        c->cmsg_len == CMSG_LEN(sizeof(int)))
      std::memcpy(&picture, CMSG_DATA(c), sizeof picture);
  devicePixelRatio = request.devicePixelRatio;
  return n == ssize_t(sizeof request) && picture >= 0 &&
         (message.header.msg_flags & MSG_CTRUNC) == 0 &&
         std::memcmp(request.magic, kRequestMagic, sizeof request.magic) == 0 &&
         request.version == kVersion && devicePixelRatio >= pictures::kMinDevicePixelRatio &&
         devicePixelRatio <= pictures::kMaxDevicePixelRatio;
}
// A fresh process comes by each page of memory through a page fault on first touch, several
// microseconds each on a virtual machine: for a small picture they cost more than the decoding.
// A waiting helper takes that memory ahead: a heap that holds a small picture's buffers (the
// scaler's cells, the raster, the decoders' state), kept by the allocator once freed, and a
// deep stack (the readers' buffers live there).
constexpr std::size_t kPreparedHeap = 2u << 20;
constexpr std::size_t kPreparedStack = 256u << 10;

[[gnu::noinline]] void touchStack() {
  volatile unsigned char stack[kPreparedStack];
  for (std::size_t i = 0; i < sizeof stack; i += 4096)
    stack[i] = 0;
}

void prepareMemory() {
  // Allocations the prepared heap can hold come from it, not from mappings of their own; freeing
  // it does not hand it back.
  mallopt(M_MMAP_THRESHOLD, int(kPreparedHeap * 2));
  mallopt(M_TRIM_THRESHOLD, int(kPreparedHeap * 4));
  // Written through a volatile pointer: a compiler may drop an allocation that nothing reads.
  if (auto *volatile heap = static_cast<unsigned char *>(std::malloc(kPreparedHeap))) {
    for (std::size_t i = 0; i < kPreparedHeap; i += 4096)
      heap[i] = 0;
    std::free(heap);
  }
  touchStack();
}
} // namespace

bool beginHelper(int argc, char **argv, int &picture, double &devicePixelRatio, int &exitStatus) {
  sandbox::limitResources();
  bool unsandboxed = false;
#ifdef TINTWELL_TEST_SWITCHES
  TestSwitches switches;
  exitStatus = 2;
  if (!parseTestSwitches(argc, argv, 1, switches)) return false;
  prepareTestSwitches(switches);
  unsandboxed = switches.unsandboxed;
#else
  (void)argv;
  exitStatus = 2;
  if (argc != 1) return false;
#endif
  if (!unsandboxed) {
    const std::string missing = sandbox::enterSandbox(sandbox::defaultOptions());
    if (!missing.empty()) {
      exitStatus = replyMessage(Status::NoSandbox, missing);
      return false;
    }
  }
#ifdef TINTWELL_TEST_SWITCHES
  exitStatus = runTestSwitches(switches);
  if (exitStatus >= 0) return false;
#endif
  exitStatus = 0; // nobody wants a picture
  prepareMemory();
  return receiveRequest(picture, devicePixelRatio);
}

namespace {
// The reply is whole: the program sees its end now, not after this process's teardown (the
// libraries' exit handlers and the unmapping take longer than a small picture's decoding).
int endReply(bool written) {
  ::close(1);
  return written ? 0 : 1;
}
} // namespace

int replyMessage(Status status, std::string_view message) {
  message = message.substr(0, kMaxMessageBytes);
  ReplyHeader h = header(status);
  h.messageBytes = std::uint32_t(message.size());
  return endReply(writeAll(&h, sizeof h) && writeAll(message.data(), message.size()));
}

int replyPicture(Kind kind, int naturalWidth, int naturalHeight, int rasterWidth, int rasterHeight,
                 const unsigned char *pixels, std::size_t stride) {
  ReplyHeader h = header(Status::Picture);
  h.kind = std::uint32_t(kind);
  h.naturalWidth = naturalWidth;
  h.naturalHeight = naturalHeight;
  h.rasterWidth = rasterWidth;
  h.rasterHeight = rasterHeight;
  if (!writeAll(&h, sizeof h)) return endReply(false);
  // Rows without padding go in one write: the program's pipe holds a small picture whole.
  const std::size_t rowBytes = std::size_t(rasterWidth) * 4;
  if (stride == rowBytes) return endReply(writeAll(pixels, rowBytes * std::size_t(rasterHeight)));
  for (int y = 0; y < rasterHeight; ++y)
    if (!writeAll(pixels + std::size_t(y) * stride, rowBytes)) return endReply(false);
  return endReply(true);
}

} // namespace tintwell::helper
