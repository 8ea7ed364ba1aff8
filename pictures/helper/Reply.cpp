#include "Reply.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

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

bool receiveRequest(int &picture, double &devicePixelRatio) {
  Request request{};
  iovec data{&request, sizeof request};
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
  msghdr message{};
  message.msg_iov = &data;
  message.msg_iovlen = 1;
  message.msg_control = control;
  message.msg_controllen = sizeof control;
  ssize_t n;
  do {
    n = ::recvmsg(0, &message, MSG_CMSG_CLOEXEC | MSG_WAITALL);
  } while (n < 0 && errno == EINTR);
  picture = -1;
  for (cmsghdr *c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c))
    if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_RIGHTS &&
        c->cmsg_len == CMSG_LEN(sizeof(int)))
      std::memcpy(&picture, CMSG_DATA(c), sizeof picture);
  devicePixelRatio = request.devicePixelRatio;
  return n == ssize_t(sizeof request) && picture >= 0 && (message.msg_flags & MSG_CTRUNC) == 0 &&
         std::memcmp(request.magic, kRequestMagic, sizeof request.magic) == 0 &&
         request.version == kVersion &&
         devicePixelRatio >= pictures::kMinDevicePixelRatio &&
         devicePixelRatio <= pictures::kMaxDevicePixelRatio;
}

int replyMessage(Status status, std::string_view message) {
  message = message.substr(0, kMaxMessageBytes);
  ReplyHeader h = header(status);
  h.messageBytes = std::uint32_t(message.size());
  return writeAll(&h, sizeof h) && writeAll(message.data(), message.size()) ? 0 : 1;
}

int replyPicture(Kind kind, int naturalWidth, int naturalHeight, int rasterWidth,
                 int rasterHeight, const unsigned char *pixels, std::size_t stride) {
  ReplyHeader h = header(Status::Picture);
  h.kind = std::uint32_t(kind);
  h.naturalWidth = naturalWidth;
  h.naturalHeight = naturalHeight;
  h.rasterWidth = rasterWidth;
  h.rasterHeight = rasterHeight;
  if (!writeAll(&h, sizeof h)) return 1;
  for (int y = 0; y < rasterHeight; ++y)
    if (!writeAll(pixels + std::size_t(y) * stride, std::size_t(rasterWidth) * 4)) return 1;
  return 0;
}

} // namespace tintwell::helper
