#include "WindowServices.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QColorDialog>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QScreen>

#include <algorithm>

namespace tintwell {

namespace {

void showBox(QMessageBox::Icon icon, QWidget *parent, const QString &caption, const QString &text) {
  QMessageBox box(icon, caption, text, QMessageBox::Ok, parent);
  // Messages quote file names and typed text: shown as they are, never as markup.
  box.setTextFormat(Qt::PlainText);
  // The icon beside the text says it all; the OK button carries none.
  if (QAbstractButton *ok = box.button(QMessageBox::Ok)) ok->setIcon(QIcon());
  // Each line of a message is a sentence. Qt breaks a box's text at a fixed width, often in the
  // middle of one; the text is given the width of its longest sentence instead. Only what would
  // not fit on the screen still wraps, at a space.
  if (auto *label = box.findChild<QLabel *>(QStringLiteral("qt_msgbox_label"))) {
    const QFontMetrics metrics(label->font());
    int widest = 0;
    for (const QString &line : text.split(u'\n'))
      widest = std::max(widest, metrics.horizontalAdvance(line));
    const QScreen *screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    const int screenWidth = screen ? screen->availableGeometry().width() : 1024;
    // The widest a message box grows before it breaks words apart, less its icon and margins.
    const int boxLimit = screenWidth <= 1024 ? screenWidth : std::min(screenWidth - 480, 1000);
    label->setMinimumWidth(std::min(widest + 2, boxLimit - 120));
  }
  box.exec();
}

} // namespace

void WindowServices::showError(QWidget *parent, const QString &caption, const QString &text) {
  showBox(QMessageBox::Critical, parent, caption, text);
}

void WindowServices::showNotice(QWidget *parent, const QString &caption, const QString &text) {
  showBox(QMessageBox::Information, parent, caption, text);
}

bool WindowServices::runColourDialog(QColorDialog &dialog) {
  return dialog.exec() == QDialog::Accepted;
}

std::optional<QString> WindowServices::runPictureDialog(QFileDialog &dialog) {
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return dialog.selectedFiles().constFirst();
}

void WindowServices::copyFromEdit(QLineEdit &edit) {
  edit.selectAll();
  edit.copy();
}

void WindowServices::setClipboardText(const QString &text) {
  QGuiApplication::clipboard()->setText(text, QClipboard::Clipboard);
}

QString WindowServices::clipboardText() {
  return QGuiApplication::clipboard()->text(QClipboard::Clipboard);
}

void WindowServices::runVersionBox(QWidget *, QDialog *&) {}

} // namespace tintwell
