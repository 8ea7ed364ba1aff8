// What the main window asks of the desktop: message boxes, the colour and
// picture choosers, and the clipboard. The real implementation runs Qt's
// dialogs and clipboard; tests put a scripted one in its place.
#pragma once

#include <QString>

#include <optional>

class QColorDialog;
class QFileDialog;
class QLineEdit;
class QWidget;

namespace tintwell {

class Desktop {
public:
  virtual ~Desktop() = default;

  // A modal message box with an error icon and a single OK button.
  virtual void showError(QWidget *parent, const QString &caption, const QString &text);

  // Runs the colour chooser modally; false when the user cancels.
  virtual bool runColourDialog(QColorDialog &dialog);

  // Runs the picture chooser modally; the chosen file, or nothing on cancel.
  virtual std::optional<QString> runPictureDialog(QFileDialog &dialog);

  // Copies the whole text of an edit with the edit's own copy command.
  virtual void copyFromEdit(QLineEdit &edit);
  // Puts plain text on the clipboard.
  virtual void setClipboardText(const QString &text);
  // What the clipboard holds now, as plain text.
  virtual QString clipboardText();
};

} // namespace tintwell
