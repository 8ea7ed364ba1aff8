// What the main window asks of its surroundings: message boxes, the colour
// and picture choosers, the clipboard and the version box. This class runs
// Qt's dialogs and clipboard and has no version box; the application shell
// derives the program's desktop from it, with its version box, and tests
// put a scripted one in its place.
#pragma once

#include <QString>

#include <optional>

class QColorDialog;
class QDialog;
class QFileDialog;
class QLineEdit;
class QWidget;

namespace tintwell {

class WindowServices {
public:
  virtual ~WindowServices() = default;

  // A modal message box with an error icon and a single OK button.
  virtual void showError(QWidget *parent, const QString &caption, const QString &text);
  // The same with an information icon: something done that the user should know of.
  virtual void showNotice(QWidget *parent, const QString &caption, const QString &text);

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

  // Builds a fresh version box owned by `owner`, keeps it in `box` while it
  // is open, shows it modally and releases it once it is closed. Here: none.
  virtual void runVersionBox(QWidget *owner, QDialog *&box);
};

} // namespace tintwell
