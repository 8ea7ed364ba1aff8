#include "Output.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char **argv) {
  QApplication app(argc, argv);
  std::puts(tintwell::bodyTag(tintwell::kInitialPalette).c_str());
  return 0;
}
