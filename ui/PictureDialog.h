// The open-picture dialog: Qt's own file dialog with the loadable formats in
// its file-type list and a preview of the selected file beside the list.
#pragma once

#include <QFileDialog>

class QLabel;

namespace tintwell {

class PictureDialog : public QFileDialog {
  Q_OBJECT
public:
  explicit PictureDialog(QWidget *parent = nullptr);

  QLabel *previewPane() const { return preview_; }

  void done(int result) override;

private:
  void showPreview(const QString &path);

  QLabel *preview_ = nullptr;
};

} // namespace tintwell
