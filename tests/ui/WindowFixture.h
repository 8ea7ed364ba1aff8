// Builds a shown, active main window with a scripted desktop for each test.
#pragma once

#include "FakeDesktop.h"
#include "Main.h"
#include "Picture.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <memory>

// The picture helpers of this build, for every window test.
inline void useBuiltHelpers() {
  tintwell::pictures::setHelperFolder(QStringLiteral(TINTWELL_HELPER_DIR));
}
Q_COREAPP_STARTUP_FUNCTION(useBuiltHelpers)

struct Window {
  FakeDesktop *desktop = nullptr;
  std::unique_ptr<TMainForm> form;

  Window() {
    auto fake = std::make_unique<FakeDesktop>();
    desktop = fake.get();
    form = std::make_unique<TMainForm>(std::move(fake));
    form->show();
    form->activateWindow();
    if (!QTest::qWaitForWindowActive(form.get())) qWarning("main window did not become active");
  }

  // Load Picture with the chooser answering `answer` (nothing: Cancel); returns once the
  // picture is shown or its error reported, false if that never happens.
  bool loadPicture(std::optional<QString> answer) {
    desktop->pictureAnswer = std::move(answer);
    QSignalSpy finished(form.get(), &TMainForm::pictureLoadFinished);
    QTest::mouseClick(form->ButtonIMG, Qt::LeftButton);
    return !finished.isEmpty() || !form->isLoadingPicture() || finished.wait(60000);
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
