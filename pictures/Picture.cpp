#include "Picture.h"

#include "Fd.h"
#include "Format.h"
#include "Helper.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tintwell::pictures {
namespace {

QString &folderOverride() {
  static QString folder;
  return folder;
}

LoadResult fail(const QString &error) {
  return LoadResult{std::nullopt, error};
}

// A picture file opened for reading once it has passed the checks: a regular file, not empty.
// Opening never blocks (a FIFO or a device is refused, not waited on).
struct OpenFile {
  Fd fd;
  QString error;
};

OpenFile openPictureFile(const QString &path) {
  OpenFile f;
  if (path.isEmpty()) {
    f.error = QStringLiteral("No file was given.");
    return f;
  }
  const QByteArray native = QFile::encodeName(path);
  Fd fd(::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (!fd) {
    const int e = errno;
    if (e == ENOENT || e == ENOTDIR)
      f.error = QStringLiteral("The file does not exist.");
    else if (e == EACCES || e == EPERM)
      f.error = QStringLiteral("The file cannot be read: permission denied.");
    else if (e == ENXIO)
      f.error = QStringLiteral("It is not a regular file.");
    else
      f.error = QStringLiteral("The file cannot be opened: %1.")
                    .arg(QString::fromLocal8Bit(std::strerror(e)));
    return f;
  }
  struct stat st = {};
  if (::fstat(fd.get(), &st) != 0) {
    f.error = QStringLiteral("The file cannot be read.");
  } else if (S_ISDIR(st.st_mode)) {
    f.error = QStringLiteral("It is a folder, not a picture file.");
  } else if (!S_ISREG(st.st_mode)) {
    f.error = QStringLiteral("It is not a regular file (a device, pipe or socket).");
  } else if (st.st_size == 0) {
    f.error = QStringLiteral("The file is empty.");
  } else {
    f.fd = std::move(fd);
  }
  return f;
}

// Which helper decodes the file: the first bytes are all the program reads of it.
QString helperFor(int fd) {
  const Format format = sniffFile(fd);
  const bool metafile = format == Format::Emf || format == Format::Wmf;
  return QDir(helperFolder()).filePath(QLatin1String(metafile ? kMetafileHelper : kPictureHelper));
}

// The formats the preview shows, in one place: the open dialog's filter lists these, and the
// launcher entry's MimeType (resources/) is checked against it.
struct FormatEntry {
  const char *title;
  const char *patterns;
};
constexpr FormatEntry kFormats[] = {
    {"Bitmaps", "*.bmp"},
    {"Icons and cursors", "*.ico *.cur"},
    {"Enhanced Metafiles", "*.emf"},
    {"Metafiles", "*.wmf"},
    {"JPEG イメージファイル", "*.jpg *.jpeg"},
    {"PNG pictures", "*.png"},
    {"GIF pictures", "*.gif"},
    {"WebP pictures", "*.webp"},
    {"TIFF pictures", "*.tif *.tiff"},
    {"SVG drawings", "*.svg *.svgz"},
};

} // namespace

void setHelperFolder(const QString &folder) {
  folderOverride() = folder;
}

QString helperFolder() {
  if (!folderOverride().isEmpty()) return folderOverride();
  if (!QCoreApplication::instance()) return {};
  // Beside the program in a build tree; in libexec once installed.
  const QDir programDir(QCoreApplication::applicationDirPath());
  if (QFileInfo(programDir.filePath(QLatin1String(kPictureHelper))).isExecutable())
    return programDir.path();
  return QDir::cleanPath(programDir.filePath(QStringLiteral(TINTWELL_HELPERS_FROM_BINDIR)));
}

LoadResult loadPicture(const QString &path, qreal devicePixelRatio, std::stop_token stop) {
  if (stop.stop_requested()) return fail(QLatin1String(kCancelledError));
  const OpenFile file = openPictureFile(path);
  if (!file.error.isEmpty()) return fail(file.error);
  return runHelper(helperFor(file.fd.get()), file.fd.get(), devicePixelRatio, {}, stop);
}

QString openDialogFilter() {
  QStringList all, filters;
  for (const FormatEntry &e : kFormats) {
    all << QString::fromLatin1(e.patterns);
    filters << QStringLiteral("%1 (%2)").arg(QString::fromUtf8(e.title), QLatin1String(e.patterns));
  }
  filters.prepend(QStringLiteral("All pictures (%1)").arg(all.join(u' ')));
  return filters.join(QStringLiteral(";;"));
}

} // namespace tintwell::pictures
