// A desktop whose dialogs answer from a script and whose message boxes are
// recorded instead of shown, so window tests run without anyone at the keys.
#pragma once

#include "Desktop.h"

#include <QApplication>
#include <QColor>
#include <QColorDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <optional>

class FakeDesktop : public tintwell::Desktop {
public:
  struct Message {
    QString caption;
    QString text;
  };
  QList<Message> messages;
  QList<Message> notices; // information boxes, kept apart from the errors

  // The colour the chooser confirms, or nothing for Cancel. Before it
  // answers, `whileOpen` runs with the dialog, standing in for the user.
  std::optional<QColor> colourAnswer;
  std::function<void(QColorDialog &)> whileOpen;
  int colourDialogRuns = 0;
  QColor colourDialogOpenedWith;

  std::optional<QString> pictureAnswer;
  int pictureDialogRuns = 0;
  QString pictureDialogFolder; // the folder the picture chooser last opened in

  bool clipboardBroken = false;

  // When set, message boxes are really shown: this runs with each box on screen, which is then
  // closed.
  std::function<void(QMessageBox &)> whileBoxShows;

  void showError(QWidget *parent, const QString &caption, const QString &text) override {
    messages.append({caption, text});
    if (!whileBoxShows) return;
    QTimer::singleShot(0, [this] {
      if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
        whileBoxShows(*box);
        box->done(0);
      }
    });
    tintwell::Desktop::showError(parent, caption, text);
  }

  void showNotice(QWidget *, const QString &caption, const QString &text) override {
    notices.append({caption, text});
  }

  bool runColourDialog(QColorDialog &dialog) override {
    ++colourDialogRuns;
    colourDialogOpenedWith = dialog.currentColor();
    if (whileOpen) whileOpen(dialog);
    if (!colourAnswer) return false;
    dialog.setCurrentColor(*colourAnswer);
    return true;
  }

  std::optional<QString> runPictureDialog(QFileDialog &dialog) override {
    ++pictureDialogRuns;
    pictureDialogFolder = dialog.directory().absolutePath();
    return pictureAnswer;
  }

  QString clipboardText() override {
    return clipboardBroken ? QString() : tintwell::Desktop::clipboardText();
  }
};
