// The window's fonts ask for an installed face once the window face is mapped, and it is the
// face Qt itself would show for the window face.

#include "Fonts.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QTest>

using tintwell::windowFont;

class FontsTest : public QObject {
  Q_OBJECT
private slots:
  void installedFaceIsTheOneQtShows_data();
  void installedFaceIsTheOneQtShows();
};

void FontsTest::installedFaceIsTheOneQtShows_data() {
  QTest::addColumn<int>("px");
  QTest::addColumn<bool>("bold");
  QTest::newRow("group title") << 13 << false;
  QTest::newRow("channel letter") << 13 << true;
  QTest::newRow("field") << 11 << false;
  QTest::newRow("sample word") << 16 << true;
}

void FontsTest::installedFaceIsTheOneQtShows() {
  QFETCH(int, px);
  QFETCH(bool, bold);
  tintwell::installFontSubstitutions();
  const QFont font = windowFont(px, bold);
  // Where any face of the mapping is installed, the font names it rather than the window face.
  QVERIFY2(QFontDatabase::hasFamily(font.family()) ||
               font.family() == QString::fromUtf8(tintwell::kWindowFace),
           qPrintable(font.family()));
  QFont asked(QString::fromUtf8(tintwell::kWindowFace));
  asked.setPixelSize(px);
  asked.setBold(bold);
  const QFontInfo shown(font), qtWouldShow(asked);
  QCOMPARE(shown.family(), qtWouldShow.family());
  QCOMPARE(shown.styleName(), qtWouldShow.styleName());
  QCOMPARE(shown.pixelSize(), px);
  QCOMPARE(shown.bold(), bold);
}

QTEST_MAIN(FontsTest)
#include "fonts_test.moc"
