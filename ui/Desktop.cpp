#include "Desktop.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QColorDialog>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMessageBox>

namespace tintwell {

void Desktop::showError(QWidget *parent, const QString &caption, const QString &text) {
  QMessageBox box(QMessageBox::Critical, caption, text, QMessageBox::Ok, parent);
  // Messages quote file names and clipboard text: never read them as markup.
  box.setTextFormat(Qt::PlainText);
  // The icon beside the text says it all; the OK button carries none.
  if (QAbstractButton *ok = box.button(QMessageBox::Ok)) ok->setIcon(QIcon());
  box.exec();
}

bool Desktop::runColourDialog(QColorDialog &dialog) {
  return dialog.exec() == QDialog::Accepted;
}

std::optional<QString> Desktop::runPictureDialog(QFileDialog &dialog) {
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return dialog.selectedFiles().constFirst();
}

void Desktop::copyFromEdit(QLineEdit &edit) {
  edit.selectAll();
  edit.copy();
}

void Desktop::setClipboardText(const QString &text) {
  QGuiApplication::clipboard()->setText(text, QClipboard::Clipboard);
}

QString Desktop::clipboardText() {
  return QGuiApplication::clipboard()->text(QClipboard::Clipboard);
}

} // namespace tintwell
