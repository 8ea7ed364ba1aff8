#pragma once

// How the program and its picture helpers talk, in one place; plain C++, no Qt.
//
// A helper (tintwell-picture for raster formats and SVG, tintwell-metafile for EMF and WMF) is
// started without arguments, its standard input one end of a Unix socket pair and its standard
// output a pipe. It limits itself, loads what it needs, sandboxes itself and waits for one
// Request on its standard input: the device pixel ratio, with the picture file (open read-only)
// passed along as SCM_RIGHTS. So the program can start a helper before a picture is chosen, and
// the picture meets the helper only once the sandbox is in force. A helper that gets no request
// (the program ended, the socket closed) exits quietly.
//
// The helper decodes the picture and writes one reply to its standard output, then exits: one
// picture a process. The reply is a ReplyHeader, then `messageBytes` of UTF-8 text (one
// sentence: why the picture is not shown), then, for a picture, rasterWidth x rasterHeight
// pixels, 4 bytes each (ARGB32 premultiplied, native byte order), rows top to bottom. The raster
// is rasterSize(fitToBox(natural), ratio): the program checks that, and anything else about the
// reply, before it believes a byte of it.

#include "Fit.h"

#include <cstddef>
#include <cstdint>

#include <sys/socket.h>
#include <sys/uio.h>

namespace tintwell::pictures::protocol {

inline constexpr char kMagic[4] = {'T', 'W', 'P', 'X'};
inline constexpr char kRequestMagic[4] = {'T', 'W', 'R', 'Q'};
inline constexpr std::uint32_t kVersion = 1;

struct Request {
  char magic[4];
  std::uint32_t version;
  double devicePixelRatio; // sane (kMinDevicePixelRatio..kMaxDevicePixelRatio), exactly as used
};
static_assert(sizeof(Request) == 16);

// A Request as a socket message, with room for the one descriptor that goes with it.
struct RequestMessage {
  Request request{};
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
  iovec data{&request, sizeof request};
  msghdr header{};
  RequestMessage() {
    header.msg_iov = &data;
    header.msg_iovlen = 1;
    header.msg_control = control;
    header.msg_controllen = sizeof control;
  }
  RequestMessage(const RequestMessage &) = delete;
  RequestMessage &operator=(const RequestMessage &) = delete;
};

enum class Status : std::uint32_t {
  Picture = 0,   // natural size, kind and raster follow
  Refused = 1,   // the message says why (a damaged file, a limit)
  NoSandbox = 2, // the kernel lacks a sandbox layer; the message names it
};

// The kind of picture, as the program shows it (PictureKind, in the same order).
enum class Kind : std::uint32_t { Bitmap, Icon, Metafile, Jpeg, Other };

struct ReplyHeader {
  char magic[4];
  std::uint32_t version;
  std::uint32_t status;
  std::uint32_t kind;
  std::int32_t naturalWidth, naturalHeight;
  std::int32_t rasterWidth, rasterHeight;
  std::uint32_t messageBytes;
};
static_assert(sizeof(ReplyHeader) == 36);

inline constexpr std::uint32_t kMaxMessageBytes = 1024;
inline constexpr std::size_t kMaxReplyBytes =
    sizeof(ReplyHeader) + kMaxMessageBytes + std::size_t(kMaxRasterSide) * kMaxRasterSide * 4;

// The limits every helper runs under; the program sets them before the helper starts and the
// helper sets them again first thing (a hand-started helper is just as contained).
// Address space: the decoders' own buffers are small, but a progressive JPEG's coefficient buffer
// (kJpegCoefficientBudget) must fit beside the libraries.
inline constexpr unsigned long kHelperAddressSpace = 1024ul << 20;
inline constexpr unsigned kHelperCpuSeconds = 20;
inline constexpr int kHelperTimeoutMs = 30000;

} // namespace tintwell::pictures::protocol
