#include "PictureDialog.h"

#include "Picture.h"
#include "PictureLoader.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeDatabase>
#include <QPixmap>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QTreeView>

#include <algorithm>

namespace tintwell {

PictureDialog::PictureDialog(QWidget *parent) : QFileDialog(parent) {
  setOption(QFileDialog::DontUseNativeDialog);
  setFileMode(QFileDialog::ExistingFile);
  setAcceptMode(QFileDialog::AcceptOpen);
  setNameFilter(pictures::openDialogFilter());
  setViewMode(QFileDialog::Detail);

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

void PictureDialog::showEvent(QShowEvent *event) {
  QFileDialog::showEvent(event);
  fitColumns();
}

namespace {

// The widest of these texts in the list's font, with the room the list's
// style leaves each side of a cell's text.
int cellWidth(const QTreeView &list, const QStringList &texts) {
  const QFontMetrics metrics(list.font());
  int widest = 0;
  for (const QString &text : texts)
    widest = std::max(widest, metrics.horizontalAdvance(text));
  const int margin = list.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &list) + 1;
  return widest + 2 * margin + 2;
}

} // namespace

void PictureDialog::fitColumns() {
  auto *list = findChild<QTreeView *>(QStringLiteral("treeView"));
  if (!list) return;
  QHeaderView *header = list->header();

  // What the columns show, as the file list writes it: sizes up to 1024
  // units, the type of each kind of picture offered and of a folder, and a
  // date and time whose digits are as wide as any.
  const QLocale here = QLocale::system();
  QStringList sizes;
  for (qint64 unit = 1; unit <= (qint64(1) << 40); unit <<= 10)
    sizes << here.formattedDataSize(unit * 1023 + unit / 1024 * 1023);
  // A folder's type in the list's own words (Qt's translation of them).
  QStringList types{
      QCoreApplication::translate("QAbstractFileIconProvider", "Folder", "All other platforms")};
  const QMimeDatabase mime;
  auto suffixes =
      QRegularExpression(QStringLiteral("\\*\\.(\\w+)"))
          .globalMatch(pictures::openDialogFilter().section(QStringLiteral(";;"), 0, 0));
  while (suffixes.hasNext())
    types << mime.mimeTypeForFile(QStringLiteral("picture.") + suffixes.next().captured(1),
                                  QMimeDatabase::MatchExtension)
                 .comment();
  QStringList dates;
  for (const int month : {1, 9, 10, 12})
    dates << here.toString(QDateTime(QDate(2028, month, 28), QTime(20, 58, 58)),
                           QLocale::ShortFormat);
  const QStringList column[] = {{}, sizes, types, dates};
  for (int i = 1; i < 4 && i < header->count(); ++i) {
    const int wanted = std::max(cellWidth(*list, column[i]), header->sectionSizeHint(i));
    if (header->sectionSize(i) < wanted) header->resizeSection(i, wanted);
  }

  // The dialog as wide as its columns need, up to the screen's width.
  int columns = 0;
  for (int i = 0; i < header->count(); ++i)
    if (!header->isSectionHidden(i)) columns += header->sectionSize(i);
  const int missing =
      columns + list->verticalScrollBar()->sizeHint().width() - list->viewport()->width();
  if (missing <= 0) return;
  const QScreen *on = screen() ? screen() : QGuiApplication::primaryScreen();
  if (!on) return;
  const QRect room = on->availableGeometry();
  const int frame = frameGeometry().width() - width();
  const int grown = std::min(width() + missing, room.width() - frame);
  // Placed already: it grows to both sides alike, and stays on the screen.
  const int left = std::clamp(x() - (grown - width()) / 2, room.left(),
                              std::max(room.left(), room.right() + 1 - grown - frame));
  resize(grown, height());
  move(left, y());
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
