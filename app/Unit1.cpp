/*
 * Builds a small fixed-size modal dialog entirely in its constructor: a title panel, a framed
 * logo, lines of text and an OK button. Its title face is looked up by family name, so the
 * substitutes for that name have to be registered before the dialog is built. While it is open, a
 * click on OK goes through Button1Click to close(), key presses are filtered for Escape, and each
 * show event centres it on the primary screen.
 */
#include "Unit1.h"

#include "Bundled.h"
#include "Fonts.h"
#include "Version.h"

#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>

namespace {

// Spelled as UTF-8 bytes. A \x escape takes in each hex digit after it; P is none, so POP can
// follow directly.
const char *const kDisplayFace =
    "\xEF\xBC\xA4\xEF\xBC\xA6\xEF\xBC\xB0POP\xE4\xBD\x93"; // "ＤＦＰPOP体"

QLabel *label(QWidget *parent, const char *name, QRect g, const QString &text, int px,
              bool bold = false) {
  auto *l = new QLabel(text, parent);
  l->setObjectName(QLatin1String(name));
  l->setGeometry(g);
  l->setFont(tintwell::windowFont(px, bold));
  return l;
}

// A picture that fails to load gives an empty pixmap, which leaves the sunken frame blank.
QPixmap logo() {
  const QImage image = tintwell::pictures::bundledPicture(QStringLiteral(":/tintwell/logo.jpg"));
  return image.isNull() ? QPixmap() : QPixmap::fromImage(image);
}

} // namespace

namespace tintwell {

// Qt looks substitutes up by the requested family, so this must be the same string the constructor
// gives its QFont.
void installVersionBoxFonts() {
  QFont::insertSubstitutions(QString::fromUtf8(kDisplayFace),
                             {QStringLiteral("URW Gothic"), QStringLiteral("DejaVu Sans")});
}

} // namespace tintwell

TForm1::TForm1(QWidget *owner) : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint) {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(QStringLiteral("Version情報"));
  setFixedSize(309, 184);
  setFont(tintwell::windowFont(12));
  setModal(true);
  QPalette face = palette();
  face.setColor(QPalette::Window, face.color(QPalette::Button));
  setPalette(face);
  setAutoFillBackground(true);

  // The teal title panel across the top, with the name centred on it.
  Panel1 = new QLabel(QStringLiteral("Tintwell"), this);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  Panel1->setGeometry(0, 0, 309, 81);
  Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
  Panel1->setLineWidth(1);
  Panel1->setAlignment(Qt::AlignCenter);
  QFont display(QString::fromUtf8(kDisplayFace));
  display.setPixelSize(53);
  display.setBold(true);
  Panel1->setFont(display);
  // A label does not paint its own background by default; without this the teal would not show.
  Panel1->setAutoFillBackground(true);
  QPalette teal = Panel1->palette();
  teal.setColor(QPalette::Window, QColor(0, 128, 128));
  teal.setColor(QPalette::WindowText, Qt::white);
  Panel1->setPalette(teal);

  // A child of Panel1, so its position counts from the panel and it inherits the white text, set
  // to black below.
  Label1 = label(Panel1, "Label1", {113, 62, 82, 16},
                 QStringLiteral("Version ") + QLatin1String(tintwell::kVersion), 16);
  QPalette black = Label1->palette();
  black.setColor(QPalette::WindowText, Qt::black);
  Label1->setPalette(black);

  Panel2 = new QFrame(this);
  Panel2->setObjectName(QStringLiteral("Panel2"));
  Panel2->setGeometry(8, 96, 84, 44);
  Panel2->setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
  Image1 = new QLabel(Panel2);
  Image1->setObjectName(QStringLiteral("Image1"));
  // The frame is 2 pixels wide: 84 x 44 less 2 on each side leaves 80 x 40.
  Image1->setGeometry(2, 2, 80, 40);
  Image1->setScaledContents(true);
  Image1->setPixmap(logo());

  Label2 = label(this, "Label2", {105, 92, 181, 15}, QStringLiteral("© 2026 Tintwell authors"), 15,
                 true);
  Label3 = label(this, "Label3", {105, 113, 144, 12}, QStringLiteral("MIT License"), 12);
  Label4 = label(this, "Label4", {107, 128, 185, 12}, QStringLiteral("Colours for web pages"), 12);

  // The labels size themselves to their text, so a wider substitute face
  // never clips it; the version line stays centred where it was placed.
  for (QLabel *l : {Label2, Label3, Label4})
    l->resize(l->sizeHint().expandedTo(l->size()));
  // Taken before the resize. QRect's right edge is inclusive, hence the width less 1: x 113, width
  // 82 has centre 153; at width 100 the label moves to 153 - 49 = 104.
  const int versionCentre = Label1->geometry().center().x();
  Label1->resize(Label1->sizeHint().expandedTo(Label1->size()));
  Label1->move(versionCentre - (Label1->width() - 1) / 2, Label1->y());

  Button1 = new QPushButton(QStringLiteral("OK"), this);
  Button1->setObjectName(QStringLiteral("Button1"));
  Button1->setGeometry(118, 152, 73, 25);
  Button1->setFont(tintwell::windowFont(12));
  Button1->setDefault(true);
  Button1->setFocus();
  connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(Button1); });
}

void TForm1::Button1Click(QObject *) {
  close();
}

void TForm1::keyPressEvent(QKeyEvent *event) {
  // Escape does not close the box; only OK and the title bar do.
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    // QDialog would answer with reject(), ending exec().
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

void TForm1::showEvent(QShowEvent *event) {
  // Moved before the base class runs, since QDialog positions a dialog itself only when it has not
  // been moved.
  if (const QScreen *screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());
  QDialog::showEvent(event);
}
