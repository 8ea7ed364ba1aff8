#include "PictureDialog.h"

#include "Picture.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QPixmap>

namespace tintwell {

PictureDialog::PictureDialog(QWidget *parent) : QFileDialog(parent) {
  setOption(QFileDialog::DontUseNativeDialog);
  setFileMode(QFileDialog::ExistingFile);
  setAcceptMode(QFileDialog::AcceptOpen);
  setNameFilter(pictures::openDialogFilter());

  preview_ = new QLabel(this);
  preview_->setObjectName(QStringLiteral("PreviewPane"));
  preview_->setFixedSize(160, 160);
  preview_->setAlignment(Qt::AlignCenter);
  preview_->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
  preview_->setAccessibleName(tr("Preview"));
  if (auto *grid = qobject_cast<QGridLayout *>(layout()))
    grid->addWidget(preview_, 1, grid->columnCount(), grid->rowCount() - 1, 1, Qt::AlignTop);

  connect(this, &QFileDialog::currentChanged, this, &PictureDialog::showPreview);
}

void PictureDialog::done(int result) {
  // A file name typed and confirmed with Enter can leave the name completer's
  // list open; it must not outlive the dialog on screen.
  for (QCompleter *completer : findChildren<QCompleter *>())
    if (completer->popup()) completer->popup()->hide();
  QFileDialog::done(result);
}

void PictureDialog::showPreview(const QString &path) {
  preview_->clear();
  const QFileInfo info(path);
  if (!info.isFile()) return;
  const auto result = pictures::loadPicture(path, devicePixelRatioF());
  if (result.picture && !result.picture->image.isNull())
    preview_->setPixmap(QPixmap::fromImage(result.picture->image));
  else if (!result.picture)
    preview_->setText(tr("No preview"));
}

} // namespace tintwell
