// The main window's recalculation: one slider step (the slider, all fifteen
// fields, the preview and the tag), a whole drag from 0 to 255, and the floor
// of merely setting the fifteen fields' texts.
#include "Main.h"

#include <QApplication>
#include <QLineEdit>
#include <QScrollBar>

#include <benchmark/benchmark.h>

namespace {

TMainForm &window() {
  static TMainForm *form = [] {
    auto *f = new TMainForm;
    f->show();
    QApplication::processEvents();
    return f;
  }();
  return *form;
}

void BM_SliderStep(benchmark::State &state) {
  TMainForm &f = window();
  QScrollBar *s = f.sliders[0];
  int v = 0;
  for (auto _ : state) {
    v = (v + 1) & 0xFF;
    s->setValue(v);
  }
}
BENCHMARK(BM_SliderStep);

void BM_WholeDrag(benchmark::State &state) {
  TMainForm &f = window();
  QScrollBar *s = f.sliders[3];
  for (auto _ : state) {
    for (int v = 0; v <= 255; ++v)
      s->setValue(v);
    s->setValue(0);
  }
}
BENCHMARK(BM_WholeDrag)->Unit(benchmark::kMillisecond);

void BM_FieldTextsFloor(benchmark::State &state) {
  TMainForm &f = window();
  int v = 0;
  for (auto _ : state) {
    v = (v + 1) & 0xFF;
    for (QLineEdit *e : f.fields)
      e->setText(QString::number(v));
  }
}
BENCHMARK(BM_FieldTextsFloor);

} // namespace

int main(int argc, char **argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
