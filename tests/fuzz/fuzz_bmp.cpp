// The streamed BMP decoder on arbitrary bytes (see StreamedTarget.h).
#include "StreamedTarget.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  return fuzzStreamedDecoder(
      [](auto &source, auto fit) { return tintwell::pictures::decodeBmp(source, fit); }, data,
      size);
}
