// The open-picture dialog: Qt's own file dialog with the loadable formats in
// its file-type list and a preview of the selected file beside the list.
#pragma once

#include <QFileDialog>

class QLabel;
class QLineEdit;

namespace tintwell {
namespace pictures {
struct LoadResult;
}
class PictureLoader;

class PictureDialog : public QFileDialog {
  Q_OBJECT
public:
  explicit PictureDialog(QWidget *parent = nullptr);

  QLabel *previewPane() const { return preview_; }

  void done(int result) override;

  // True while the selected file's preview is being made.
  bool isLoadingPreview() const;

signals:
  // The preview pane shows the file's picture, or "No preview".
  void previewShown(const QString &path);

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;
  void showEvent(QShowEvent *event) override;

private:
  // Widens the detail list's columns to what the pictures they list need
  // (sizes, the pictures' types, dates in this locale) and the dialog, within
  // the screen, so that they show side by side without being cut.
  void fitColumns();
  // Enter in the name field (or in its completer's list) with the path of an existing file
  // there: the dialog opens that file, wherever it is.
  bool openTypedFile();
  void showPreview(const QString &path);
  void previewLoaded(const QString &path, const pictures::LoadResult &result);

  QLabel *preview_ = nullptr;
  PictureLoader *loader_ = nullptr;
  QLineEdit *nameEdit_ = nullptr;
};

} // namespace tintwell
