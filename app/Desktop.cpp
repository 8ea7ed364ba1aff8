#include "Desktop.h"

#include "Unit1.h"

namespace tintwell {

void Desktop::runVersionBox(QWidget *owner, QDialog *&box) {
  auto *form = new TForm1(owner);
  box = form;
  form->exec();
  // Released once the events in progress have been handled.
  form->deleteLater();
  box = nullptr;
}

} // namespace tintwell
