// The version box: the program's name, version, logo and maker lines.
#pragma once

#include <QDialog>

class QFrame;
class QLabel;
class QPushButton;

class TForm1 : public QDialog {
  Q_OBJECT
public:
  explicit TForm1(QWidget *owner = nullptr);

  void Button1Click(QObject *sender);

  QLabel *Panel1 = nullptr;
  QLabel *Label1 = nullptr;
  QFrame *Panel2 = nullptr;
  QLabel *Image1 = nullptr;
  QLabel *Label2 = nullptr;
  QLabel *Label3 = nullptr;
  QLabel *Label4 = nullptr;
  QPushButton *Button1 = nullptr;

protected:
  void keyPressEvent(QKeyEvent *event) override;
  void showEvent(QShowEvent *event) override;
};

namespace tintwell {

// Maps the version box's display face onto one installed here.
void installVersionBoxFonts();

} // namespace tintwell
