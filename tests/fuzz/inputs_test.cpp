// Every fuzz seed and every input a fuzz target once failed on, through the program's own entry
// points, in the normal and the sanitizer builds: the seeds load as pictures, the regressions end
// in a picture or a message (through the real, sandboxed helper processes), and nothing crashes.
#include "Picture.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>

#include <gtest/gtest.h>

#include <cctype>

using namespace tintwell::pictures;

namespace {

struct Input {
  std::string kind;   // jpeg, picture, metafile, bmp, png, tiff, webp
  std::string origin; // seeds or regressions
  QString path;
};

void PrintTo(const Input &i, std::ostream *os) {
  *os << i.origin << "/" << i.kind << "/" << QFileInfo(i.path).fileName().toStdString();
}

std::vector<Input> inputs() {
  std::vector<Input> all;
  for (const char *origin : {"seeds", "regressions"})
    for (const char *kind : {"jpeg", "picture", "metafile", "bmp", "png", "tiff", "webp"}) {
      const QDir dir(QStringLiteral(TINTWELL_FUZZ_DIR "/%1/%2").arg(origin, kind));
      for (const QString &name : dir.entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name))
        if (!name.startsWith(u'.')) all.push_back({kind, origin, dir.filePath(name)});
    }
  return all;
}

class FuzzInput : public ::testing::TestWithParam<Input> {};

TEST_P(FuzzInput, EndsInAPictureOrAMessage) {
  const Input &in = GetParam();
  const LoadResult r = loadPicture(in.path);
  EXPECT_NE(r.picture.has_value(), !r.error.isEmpty());
  if (in.origin == "seeds") {
    EXPECT_TRUE(r.picture.has_value()) << r.error.toStdString();
  } else {
    // Refused by our own checks, not by a crash of the helper; or shown as far as it goes (a
    // file cut short).
    EXPECT_FALSE(r.error.contains(QLatin1String("signal"))) << r.error.toStdString();
  }
}

INSTANTIATE_TEST_SUITE_P(All, FuzzInput, ::testing::ValuesIn(inputs()), [](const auto &info) {
  std::string name = info.param.origin + "_" + info.param.kind + "_" +
                     QFileInfo(info.param.path).fileName().toStdString();
  for (char &c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
});

} // namespace

int main(int argc, char **argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  setHelperFolder(QStringLiteral(TINTWELL_HELPER_DIR));
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
