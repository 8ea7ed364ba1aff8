#pragma once

// Runs one picture helper (tintwell-picture or tintwell-metafile) for one open file under the
// kernel's resource limits and a wall-clock timeout, and turns its reply (Protocol.h) into a load
// result. Nothing the helper sends is believed before it is checked.

#include "Loaded.h"
#include "Protocol.h"

#include <stop_token>

namespace tintwell::pictures {

struct HelperLimits {
  int timeoutMs = protocol::kHelperTimeoutMs;
  unsigned long addressSpace = protocol::kHelperAddressSpace;
  unsigned cpuSeconds = protocol::kHelperCpuSeconds;
};

// `file` is the picture, open for reading; the helper gets it with its request. A stop
// request kills the helper at once; the result then carries kCancelledError. A helper that
// crashes, is killed by its sandbox or its limits, hangs or replies garbage gives a message.
LoadResult runHelper(const QString &helper, int file, qreal devicePixelRatio,
                     const HelperLimits &limits = {}, std::stop_token stop = {});

// Whether a helper is started ahead for the next picture: after each load, one of the same helper
// program waits, sandboxed, for its picture, so that a load does not wait for a helper to start
// (the libraries' loading is most of a small picture's time). Still one picture a process. Off by
// default; turning it off ends the waiting helpers.
void setSpareHelpers(bool enabled);
// Starts one waiting helper now (when spare helpers are on), before the first picture.
void prestartHelper(const QString &helper);

} // namespace tintwell::pictures
