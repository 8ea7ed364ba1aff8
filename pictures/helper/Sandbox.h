#pragma once

// The picture helpers' containment, shared by tintwell-picture and tintwell-metafile; plain C++.
// A helper calls limitResources() first thing, loads what its decoders need, then enterSandbox()
// before it reads a byte of the picture.

#include <string>
#include <vector>

namespace tintwell::sandbox {

// Address space, CPU time and no core files (the limits of Protocol.h).
void limitResources();

struct Options {
  // Folders and files the decoders may read below (libraries, fonts, caches); nothing else can be
  // opened, and nothing at all for writing. Paths that do not exist are left out.
  std::vector<std::string> readable;
};

// The folders every helper reads: libraries, Qt's plug-ins, fonts and their caches, ld.so's cache.
Options defaultOptions();

// no_new_privs, then Landlock (file access), then the seccomp filter (system calls). Returns
// empty once all three are in force; otherwise one sentence naming the layer this kernel lacks,
// and the helper must not decode.
std::string enterSandbox(const Options &options);

} // namespace tintwell::sandbox
