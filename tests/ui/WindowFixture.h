// Builds a shown, active main window with a scripted desktop for each test.
#pragma once

#include "FakeDesktop.h"
#include "Main.h"

#include <QApplication>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>

#include <memory>

struct Window {
  FakeDesktop *desktop = nullptr;
  std::unique_ptr<TMainForm> form;

  Window() {
    auto fake = std::make_unique<FakeDesktop>();
    desktop = fake.get();
    form = std::make_unique<TMainForm>(std::move(fake));
    form->show();
    QApplication::setActiveWindow(form.get());
    if (!QTest::qWaitForWindowActive(form.get())) qWarning("main window did not become active");
  }

  template <typename T = QWidget> T *get(const char *name) const {
    return form->findChild<T *>(QLatin1String(name));
  }
  QLineEdit *field(const char *name) const { return get<QLineEdit>(name); }
  QScrollBar *slider(const char *name) const { return get<QScrollBar>(name); }
  QString focusName() const {
    QWidget *w = QApplication::focusWidget();
    return w ? w->objectName() : QString();
  }
  // The fifteen slider values, space-separated, in canonical order.
  QString sliderValues() const {
    QStringList v;
    for (QScrollBar *s : form->sliders)
      v << QString::number(s->value());
    return v.join(' ');
  }
};
