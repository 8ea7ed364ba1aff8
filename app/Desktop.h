// The program's desktop: Qt's message boxes, choosers and clipboard, as the
// main window's services provide them, and the version box TForm1.
#pragma once

#include "WindowServices.h"

namespace tintwell {

class Desktop : public WindowServices {
public:
  // A fresh TForm1 owned by `owner`, kept in `box` while it is open, shown
  // modally and released once it closes.
  void runVersionBox(QWidget *owner, QDialog *&box) override;
};

} // namespace tintwell
