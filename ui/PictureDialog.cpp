#include "PictureDialog.h"

#include "Picture.h"
#include "PictureLoader.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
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

  // Previews are made on the loader's thread: moving through a folder of large photos or
  // metafiles never holds up the dialog.
  loader_ = new PictureLoader(this);
  connect(loader_, &PictureLoader::loaded, this, &PictureDialog::previewLoaded);
  showBusyCursor(*loader_, *this);
  connect(this, &QFileDialog::currentChanged, this, &PictureDialog::showPreview);

  // Qt's name completer takes Enter for itself while its list shows, and a completion it
  // activates can lead into a folder instead of opening the file typed. Enter is looked at
  // first here, in the field and in the list (filters installed last run first).
  nameEdit_ = findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
  if (nameEdit_) {
    nameEdit_->installEventFilter(this);
    if (QCompleter *completer = nameEdit_->completer())
      completer->popup()->installEventFilter(this);
  }
}

bool PictureDialog::eventFilter(QObject *watched, QEvent *event) {
  if (event->type() == QEvent::KeyPress && nameEdit_) {
    const QCompleter *completer = nameEdit_->completer();
    const bool fromName = watched == nameEdit_ || (completer && watched == completer->popup());
    const int key = static_cast<QKeyEvent *>(event)->key();
    if (fromName && (key == Qt::Key_Return || key == Qt::Key_Enter) && openTypedFile()) return true;
  }
  return QFileDialog::eventFilter(watched, event);
}

bool PictureDialog::openTypedFile() {
  QString typed = nameEdit_->text();
  // Several quoted names, or nothing: Qt's own handling.
  if (typed.isEmpty() || typed.contains(u'"')) return false;
  if (typed == u'~' || typed.startsWith(QStringLiteral("~/")))
    typed = QDir::homePath() + typed.mid(1);
  const QFileInfo info(directory().filePath(typed));
  if (!info.isFile()) return false;
  if (QCompleter *completer = nameEdit_->completer()) completer->popup()->hide();
  selectFile(info.absoluteFilePath());
  accept();
  return true;
}

bool PictureDialog::isLoadingPreview() const {
  return loader_->isBusy();
}

void PictureDialog::done(int result) {
  // A file name typed and confirmed with Enter can leave the name completer's
  // list open; it must not outlive the dialog on screen.
  for (QCompleter *completer : findChildren<QCompleter *>())
    if (completer->popup()) completer->popup()->hide();
  // The preview still being made is given up; the next opening starts without one.
  loader_->cancel();
  preview_->clear();
  QFileDialog::done(result);
}

void PictureDialog::showPreview(const QString &path) {
  preview_->clear();
  if (!QFileInfo(path).isFile()) {
    loader_->cancel();
    return;
  }
  loader_->load(path, devicePixelRatioF());
}

void PictureDialog::previewLoaded(const QString &path, const pictures::LoadResult &result) {
  if (result.picture && !result.picture->image.isNull())
    preview_->setPixmap(QPixmap::fromImage(result.picture->image));
  else if (!result.picture)
    preview_->setText(tr("No preview"));
  emit previewShown(path);
}

} // namespace tintwell
