#include "WindowServices.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QColorDialog>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMessageBox>

namespace tintwell {

void WindowServices::showError(QWidget *parent, const QString &caption, const QString &text) {
  QMessageBox box(QMessageBox::Critical, caption, text, QMessageBox::Ok, parent);
  // The icon beside the text says it all; the OK button carries none.
  if (QAbstractButton *ok = box.button(QMessageBox::Ok)) ok->setIcon(QIcon());
  box.exec();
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
