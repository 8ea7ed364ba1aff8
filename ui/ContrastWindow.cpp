/*
 * Rates the page's word colours against Back, against Text and over the picture, and moves failing
 * ones on request. The face's changed signal drives it: showColours stores the palette in
 * colours_, and refresh rebuilds the rows from it while the window is visible, so showEvent has to
 * catch up on the rest. A fix that succeeds goes through the page model, and the change it
 * announces comes back to update the rows. Picture pixels and the figures made from them are
 * costly and are kept until the picture or Back changes. Size and place come from free functions
 * that fitToScreen and open feed with screen measurements.
 */
#include "ContrastWindow.h"

#include "PageFace.h"
#include "PageFix.h"
#include "Widgets.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QStyle>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace tintwell {

namespace {

// Position i in these lists is also position i in the arrays of rows and swatches, so the order
// here is the order on the screen.
constexpr const auto &kWords = kWordSlots;
constexpr const auto &kLinks = kLinkSlots;

// A minimum as the window writes it: "4.5:1".
QString minimum(double m) {
  return QString::fromStdString(minimumText(m));
}

// The length is passed along because a string_view need not end in a zero byte.
QString slotWord(Slot s) {
  const std::string_view name = slotName(s);
  return QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
}

QString ratioText(double ratio) {
  return QString::fromStdString(formatContrast(ratio));
}

QLabel *header(const QString &text, const QString &tip = {}) {
  auto *l = new QLabel(text);
  l->setToolTip(tip);
  QFont f = l->font();
  f.setBold(true);
  l->setFont(f);
  return l;
}

// A small square of the colour with a frame, beside the colour's name.
QLabel *swatchedWord(Slot s, QLabel **swatch) {
  // Hands back two labels, the word as the result and the swatch through the pointer. Neither has
  // a parent yet; the layout they are added to gives them one. The swatch fills its own background
  // because setSwatch colours it through the palette's Window role.
  auto *word = new QLabel(slotWord(s));
  *swatch = new QLabel;
  (*swatch)->setFixedSize(14, 14);
  (*swatch)->setFrameStyle(QFrame::Box | QFrame::Plain);
  (*swatch)->setAutoFillBackground(true);
  return word;
}

void compact(QLayout *layout) {
  layout->setContentsMargins(6, 4, 6, 4);
  layout->setSpacing(3);
  // Figures side by side need more room between them than rows need.
  if (auto *grid = qobject_cast<QGridLayout *>(layout)) grid->setHorizontalSpacing(6);
}

void setSwatch(QLabel *swatch, Rgb c) {
  QPalette pal = swatch->palette();
  pal.setColor(QPalette::Window, QColor(c.r, c.g, c.b));
  swatch->setPalette(pal);
}

// The lowest ratio the dichromats see, "2.19:1 P", with a fail mark where
// only they see the pair below kLinkAgainstText; each one's ratio in the tip.
void showSeen(QLabel *label, Rgb link, Rgb text, bool apart) {
  const SeenContrast lowest = lowestContrastSeen(link, text);
  // The mark is for pairs that ordinary sight tells apart and some dichromats do not. Where the
  // pair fails for everyone, the verdict beside it says so already.
  const bool flagged = apart && !meetsContrast(lowest.ratio, kLinkAgainstText);
  const std::string_view name = visionName(lowest.vision);
  // The letter is the first of the vision's name, so the names must not be empty and have to
  // differ in that letter.
  label->setText(QStringLiteral("%1 %2%3").arg(ratioText(lowest.ratio),
                                               QChar::fromLatin1(name.front()),
                                               flagged ? QStringLiteral(" \u2717") : QString()));
  label->setAccessibleName(flagged ? QStringLiteral("fail") : QStringLiteral("pass"));
  QStringList tip;
  for (const Vision v : kDichromacies) {
    const std::string_view n = visionName(v);
    tip << QStringLiteral("%1: %2").arg(
        QString::fromLatin1(n.data(), static_cast<qsizetype>(n.size())),
        ratioText(contrastSeenWith(link, text, v)));
  }
  label->setToolTip(tip.join(QLatin1Char('\n')));
}

void setVerdict(QLabel *label, bool pass) {
  label->setText(pass ? ContrastWindow::passText() : ContrastWindow::failText());
  // A plain word for screen readers, which may read the tick or cross oddly or not at all.
  label->setAccessibleName(pass ? QStringLiteral("pass") : QStringLiteral("fail"));
}

QPushButton *fixButton(const QString &tip) {
  auto *b = new QPushButton(QObject::tr("Fix"));
  // Push buttons in a dialog are otherwise candidates for the Enter key, and Enter would then
  // change a colour unasked.
  b->setAutoDefault(false);
  b->setToolTip(tip);
  b->setFixedSize(b->fontMetrics().horizontalAdvance(b->text()) + 16,
                  b->fontMetrics().height() + 4);
  QSizePolicy sp = b->sizePolicy();
  // A hidden button keeps its place, so the columns do not jump each time a colour passes or
  // fails.
  sp.setRetainSizeWhenHidden(true);
  b->setSizePolicy(sp);
  return b;
}

} // namespace

QString ContrastWindow::passText() {
  return QStringLiteral("\u2713 pass");
}

QString ContrastWindow::failText() {
  return QStringLiteral("\u2717 fail");
}

// Builds every row once and fills in no figures: the closing showColours finds the window hidden
// and just stores the palette. Later updates change the labels' texts and visibility and create
// nothing.
ContrastWindow::ContrastWindow(PageFace &face, QWidget *parent)
    : QDialog(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint),
      face_(&face) {
  setObjectName(QStringLiteral("ContrastWindow"));
  setWindowTitle(tr("Contrast"));
  setModal(false);
  // The window's own text keeps the system's colours, whatever the page's are.
  setPalette(QApplication::palette());

  // Against Back.
  auto *backBox = new QGroupBox(tr("Against Back"));
  auto *backGrid = new QGridLayout(backBox);
  compact(backGrid);
  backGrid->addWidget(header(tr("Ratio")), 0, 2);
  // Short headers keep the window narrow enough to sit beside the main window.
  const QString aa = minimum(kContrastAA), aaa = minimum(kContrastAAA),
                large = minimum(kContrastLargeText), apart = minimum(kLinkAgainstText);
  backGrid->addWidget(header(tr("AA\n%1").arg(aa), tr("Normal text, AA: %1").arg(aa)), 0, 3);
  backGrid->addWidget(header(tr("AAA\n%1").arg(aaa), tr("Normal text, AAA: %1").arg(aaa)), 0, 4);
  backGrid->addWidget(header(tr("Large\n%1").arg(large), tr("Large text: %1").arg(large)), 0, 5);
  for (std::size_t i = 0; i < kWords.size(); ++i) {
    const Slot s = kWords[i];
    // Row 0 holds the headers, so slot i is in row i + 1.
    const int row = static_cast<int>(i) + 1;
    BackRow &r = backRows[i];
    // swatchedWord also creates the swatch, so this line has to come before the one that adds it,
    // although the swatch stands to the left of the word.
    backGrid->addWidget(swatchedWord(s, &backSwatches_[i]), row, 1);
    backGrid->addWidget(backSwatches_[i], row, 0);
    r.ratio = new QLabel;
    r.aa = new QLabel;
    r.aaa = new QLabel;
    r.large = new QLabel;
    r.fix =
        fixButton(s == Slot::Text
                      ? tr("Move Text to the nearest lightness of its hue that reaches %1").arg(aa)
                      : tr("Move %1 to the nearest lightness of its hue that reaches %2 "
                           "against Back and %3 against Text")
                            .arg(slotWord(s), aa, apart));
    const QString prefix = QStringLiteral("back") + slotWord(s);
    r.ratio->setObjectName(prefix + "Ratio");
    r.aa->setObjectName(prefix + "AA");
    r.aaa->setObjectName(prefix + "AAA");
    r.large->setObjectName(prefix + "Large");
    r.fix->setObjectName(prefix + "Fix");
    backGrid->addWidget(r.ratio, row, 2);
    backGrid->addWidget(r.aa, row, 3);
    backGrid->addWidget(r.aaa, row, 4);
    backGrid->addWidget(r.large, row, 5);
    backGrid->addWidget(r.fix, row, 6);
    // The slot is captured by value: the loop variable is gone by the time the button is pressed.
    connect(r.fix, &QPushButton::clicked, this, [this, s] { fix(s); });
  }

  // Links against Text.
  auto *textBox = new QGroupBox(tr("Links against Text"));
  auto *textGrid = new QGridLayout(textBox);
  compact(textGrid);
  textGrid->addWidget(header(tr("Ratio")), 0, 2);
  textGrid->addWidget(header(tr("Told apart\n%1").arg(apart)), 0, 3);
  textGrid->addWidget(header(tr("Dichromat\nlowest"),
                             tr("The lowest ratio as people with protanopia (P), deuteranopia "
                                "(D) or tritanopia (T) see both colours; marked where only "
                                "they see it below %1")
                                 .arg(apart)),
                      0, 4);
  for (std::size_t i = 0; i < kLinks.size(); ++i) {
    const Slot s = kLinks[i];
    const int row = static_cast<int>(i) + 1;
    TextRow &r = textRows[i];
    textGrid->addWidget(swatchedWord(s, &textSwatches_[i]), row, 1);
    textGrid->addWidget(textSwatches_[i], row, 0);
    r.ratio = new QLabel;
    r.verdict = new QLabel;
    r.seen = new QLabel;
    r.fix = fixButton(tr("Move %1 to the nearest lightness of its hue that reaches %2 "
                         "against Back and %3 against Text")
                          .arg(slotWord(s), aa, apart));
    const QString prefix = QStringLiteral("text") + slotWord(s);
    r.ratio->setObjectName(prefix + "Ratio");
    r.verdict->setObjectName(prefix + "Verdict");
    r.seen->setObjectName(prefix + "Seen");
    r.fix->setObjectName(prefix + "Fix");
    textGrid->addWidget(r.ratio, row, 2);
    textGrid->addWidget(r.verdict, row, 3);
    textGrid->addWidget(r.seen, row, 4);
    textGrid->addWidget(r.fix, row, 6);
    // Runs the same fix as the link's button in the upper box, so either button meets both of the
    // link's minimums at once.
    connect(r.fix, &QPushButton::clicked, this, [this, s] { fix(s); });
  }
  // Column 5 is empty and takes the spare width, which pushes the Fix buttons to the right edge.
  textGrid->setColumnStretch(5, 1);

  // Over the picture.
  auto *pictureBox = new QGroupBox(tr("Over the picture"));
  auto *pictureLayout = new QVBoxLayout(pictureBox);
  compact(pictureLayout);
  pictureNote = new QLabel(tr("No picture is shown."));
  pictureNote->setObjectName(QStringLiteral("pictureNote"));
  pictureLayout->addWidget(pictureNote);
  // A widget of its own, so that without a picture the whole table can be hidden in one call and
  // the note shown in its place.
  pictureFigures_ = new QWidget;
  auto *pictureGrid = new QGridLayout(pictureFigures_);
  compact(pictureGrid);
  pictureGrid->setContentsMargins(0, 0, 0, 0);
  pictureLayout->addWidget(pictureFigures_);
  pictureGrid->addWidget(header(tr("Lowest")), 0, 2);
  pictureGrid->addWidget(header(tr("Median")), 0, 3);
  for (std::size_t i = 0; i < kWords.size(); ++i) {
    const Slot s = kWords[i];
    const int row = static_cast<int>(i) + 1;
    PictureRow &r = pictureRows[i];
    pictureGrid->addWidget(swatchedWord(s, &pictureSwatches_[i]), row, 1);
    pictureGrid->addWidget(pictureSwatches_[i], row, 0);
    r.lowest = new QLabel;
    r.median = new QLabel;
    r.fix = fixButton(tr("Move %1 to the nearest lightness of its hue that reaches %2 over "
                         "the whole picture and on Back")
                          .arg(slotWord(s), aa));
    // Says in the row itself that no lightness was good enough. It is filled by a Fix that fails
    // and emptied again by the next update.
    r.none = new QLabel;
    r.none->hide();
    const QString prefix = QStringLiteral("picture") + slotWord(s);
    r.lowest->setObjectName(prefix + "Lowest");
    r.median->setObjectName(prefix + "Median");
    r.fix->setObjectName(prefix + "Fix");
    r.none->setObjectName(prefix + "None");
    pictureGrid->addWidget(r.lowest, row, 2);
    pictureGrid->addWidget(r.median, row, 3);
    pictureGrid->addWidget(r.fix, row, 6);
    pictureGrid->addWidget(r.none, row, 7);
    connect(r.fix, &QPushButton::clicked, this, [this, s] { fixOverPicture(s); });
  }
  pictureGrid->setColumnStretch(4, 1);
  auto *scrimRow = new QHBoxLayout;
  scrimChoice = new QCheckBox(tr("Scrim"));
  scrimChoice->setObjectName(QStringLiteral("scrimChoice"));
  scrimChoice->setToolTip(tr("Lay the lightest overlay over the picture that lets every shown "
                             "word reach %1 over it")
                              .arg(aa));
  scrimNote = new QLabel;
  scrimNote->setObjectName(QStringLiteral("scrimNote"));
  scrimChoice->hide(); // while no picture shows
  scrimNote->hide();
  scrimRow->addWidget(scrimChoice);
  scrimRow->addWidget(scrimNote, 1);
  pictureLayout->addLayout(scrimRow);
  // Changes a copy of the page and hands it to the model as one named step. showPictureFigures
  // ticks the box with its signals blocked, so this runs for the user's clicks and not for the
  // window's own updates.
  connect(scrimChoice, &QCheckBox::toggled, this, [this](bool on) {
    if (!face_) return;
    Page next = face_->model().page();
    next.scrim = on;
    face_->model().change(next, on ? "Scrim on" : "Scrim off");
  });

  // Colour vision.
  auto *visionRow = new QHBoxLayout;
  auto *visionLabel = new QLabel(tr("Preview as seen with:"));
  visionChoice = new QComboBox;
  visionChoice->setObjectName(QStringLiteral("visionChoice"));
  // setVision uses a vision's numeric value as its place in this list, so kVisions has to be in
  // the order of those values, with normal vision first: closing the window goes back to entry 0.
  for (const Vision v : kVisions) {
    const std::string_view name = visionName(v);
    visionChoice->addItem(QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size())),
                          static_cast<int>(v));
  }
  visionLabel->setBuddy(visionChoice);
  visionRow->addWidget(visionLabel);
  visionRow->addWidget(visionChoice, 1);
  // Connected after the list is filled. The first item added makes itself current, and that would
  // otherwise set a preview filter while the window is still being built.
  connect(visionChoice, &QComboBox::currentIndexChanged, this,
          [this](int index) { setVision(kVisions[static_cast<std::size_t>(index)]); });

  // The whole page at once.
  auto *pageRow = new QHBoxLayout;
  fixPageButton = new QPushButton(tr("Fix &page"));
  fixPageButton->setObjectName(QStringLiteral("fixPage"));
  fixPageButton->setAutoDefault(false);
  fixPageButton->setToolTip(tr("Move the page's colours, each in lightness only, to the nearest "
                               "page on which every word reaches the level against Back and "
                               "each link %1 against Text")
                                .arg(apart));
  levelChoice = new QComboBox;
  levelChoice->setObjectName(QStringLiteral("levelChoice"));
  // Each entry carries its ratio as data, which is what pageLevel reads; the text can be
  // translated without touching the level.
  levelChoice->addItem(tr("AA %1").arg(aa), kContrastAA);
  levelChoice->addItem(tr("AAA %1").arg(aaa), kContrastAAA);
  levelChoice->setToolTip(tr("What Fix page asks of every word against Back"));
  overPictureChoice = new QCheckBox(tr("and over the picture"));
  overPictureChoice->setObjectName(QStringLiteral("overPictureChoice"));
  overPictureChoice->setToolTip(
      tr("Fix page also makes every word's lowest ratio over the picture reach the level"));
  overPictureChoice->hide(); // while no picture shows
  pageRow->addWidget(fixPageButton);
  pageRow->addWidget(levelChoice);
  pageRow->addStretch(1);
  connect(fixPageButton, &QPushButton::clicked, this, &ContrastWindow::fixWholePage);

  message = new QLabel;
  message->setObjectName(QStringLiteral("message"));
  message->setWordWrap(true);
  message->hide();

  auto *figures = new QWidget;
  figures->setObjectName(QStringLiteral("figures"));
  auto *layout = new QVBoxLayout(figures);
  compact(layout);
  layout->addWidget(backBox);
  layout->addWidget(textBox);
  layout->addWidget(pictureBox);
  layout->addLayout(visionRow);
  layout->addLayout(pageRow);
  layout->addWidget(overPictureChoice);
  layout->addWidget(message);
  scroll = new QScrollArea;
  scroll->setObjectName(QStringLiteral("scroll"));
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setWidget(figures);
  auto *window = new QVBoxLayout(this);
  window->setContentsMargins(0, 0, 0, 0);
  window->addWidget(scroll);
  // The window follows its figures as rows and messages come and go.
  figures->installEventFilter(this);

  // Live: one refresh for each change the face announces.
  connect(&face, &PageFace::changed, this, [this](PageChanges what) {
    // A change of colours also redoes the picture's rows through refresh, so the second branch is
    // for a new picture alone. A hidden window skips the work and showEvent makes up for it. The
    // message is dropped because it spoke of the colours before this change.
    if (what & (kColoursChanged | kRecalculated)) {
      message->clear();
      message->hide();
      if (face_) showColours(face_->model().page().colours);
    } else if ((what & kPictureChanged) && isVisible()) {
      showPictureFigures();
    }
  });

  // Undo and Redo here too: the page's steps, whichever window made them.
  addHistoryActions(
      *this,
      [this] {
        if (face_) face_->model().undo();
      },
      [this] {
        if (face_) face_->model().redo();
      });

  showColours(face.model().page().colours);
}

// Works in screen coordinates on plain rectangles, with frames included. QRect's right() is the
// last pixel inside, hence the + 1 throughout. With a screen 1920 wide, a main window at 100,100
// of 800 by 600 and a frame of 400 by 500, right is 899 + 1 + 8 = 908; 908 + 400 fits, so the
// answer is 908,100.
QPoint contrastWindowPlace(const QRect &available, const QRect &mainFrame, const QSize &frame,
                           const QRect &mayCover) {
  constexpr int kGap = 8;
  // The inner max is for a frame wider than the screen. On a screen from 0 to 1023 a frame of 1200
  // would give an upper bound of -176, below the lower one, which std::clamp does not allow; with
  // the max both are 0 and the left edge stays in view.
  const auto clampX = [&](int x) {
    return std::clamp(x, available.left(),
                      std::max(available.left(), available.right() + 1 - frame.width()));
  };
  const auto clampY = [&](int y) {
    return std::clamp(y, available.top(),
                      std::max(available.top(), available.bottom() + 1 - frame.height()));
  };
  // Beside the main window, its top level with the main window's: right, then left.
  const int right = mainFrame.right() + 1 + kGap;
  if (right + frame.width() <= available.right() + 1) return {right, clampY(mainFrame.top())};
  // A main window that starts at 300 and a frame of 280 give 300 - 8 - 280 = 12, which still fits
  // on a screen beginning at 0.
  const int left = mainFrame.left() - kGap - frame.width();
  if (left >= available.left()) return {left, clampY(mainFrame.top())};
  // Below it, then above it.
  const int below = mainFrame.bottom() + 1 + kGap;
  if (below + frame.height() <= available.bottom() + 1) return {clampX(mainFrame.left()), below};
  const int above = mainFrame.top() - kGap - frame.height();
  if (above >= available.top()) return {clampX(mainFrame.left()), above};
  // No room around it: over the part it may hide, where that is given ...
  if (mayCover.isValid()) return {clampX(mayCover.left()), clampY(mayCover.top())};
  // ... else the place on the screen that covers least of it.
  const std::array<QPoint, 6> candidates{{
      {clampX(right), clampY(mainFrame.top())},
      {clampX(left), clampY(mainFrame.top())},
      {clampX(available.right()), clampY(available.top())},
      {clampX(available.right()), clampY(available.bottom())},
      {clampX(available.left()), clampY(available.top())},
      {clampX(available.left()), clampY(available.bottom())},
  }};
  // The area is worked out in 64 bits so that the product cannot overflow. min_element returns the
  // first of equal candidates, so the places level with the main window win over the corners when
  // they hide just as much.
  const auto covered = [&](QPoint at) {
    const QRect both = QRect(at, frame).intersected(mainFrame);
    return both.isEmpty() ? 0LL : qint64(both.width()) * both.height();
  };
  return *std::min_element(candidates.begin(), candidates.end(),
                           [&](QPoint a, QPoint b) { return covered(a) < covered(b); });
}

// When the height does not fit, a vertical scroll bar appears and takes its width from the
// figures, so that width is added. Wanted 300 by 900 in a room of 1000 by 700 with a bar of 15
// gives 315 by 700; wanted 300 by 600 stays as it is.
QSize contrastWindowSize(const QSize &wanted, const QSize &room, int scrollBar) {
  // The room can come out at zero or below on a tiny screen once frames are taken off; a window
  // needs at least one pixel each way.
  const QSize space = room.expandedTo({1, 1});
  if (wanted.height() <= space.height())
    return {std::min(wanted.width(), space.width()), wanted.height()};
  return {std::min(wanted.width() + scrollBar, space.width()), space.height()};
}

// For a window already open: the height follows what is wanted, up or down, while the width never
// shrinks. At 315 by 700 with 300 by 500 wanted, the result is 315 by 500.
QSize contrastWindowResize(const QSize &now, const QSize &wanted, const QSize &room,
                           int scrollBar) {
  // The present size always counts as available, so a window that has outgrown the room is not cut
  // down by it.
  const QSize space = room.expandedTo(now).expandedTo({1, 1});
  QSize size = contrastWindowSize(wanted, space, scrollBar);
  size.setWidth(std::max(size.width(), now.width()));
  return size;
}

namespace {

// What a desktop frame adds around a window, as the main window's frame shows
// it. A compositor that draws the frames itself does not tell (Wayland): a
// title bar's height as the style knows it then stands in.
QSize frameAround(const QWidget &main) {
  // The difference covers both sides together, left and right in the width, top and bottom in the
  // height. It is used where both are above zero.
  const QSize extra = main.frameGeometry().size() - main.size();
  if (!extra.isEmpty()) return extra;
  return {0, main.style()->pixelMetric(QStyle::PM_TitleBarHeight)};
}

// The part of a screen's available area, in logical pixels, that whole device pixels cover. At
// a fractional scale Qt rounds a logical size to the nearest (1024 device pixels at 1.5 are 683
// logical, 1024.5 device), so that a window ending on that edge would reach a device pixel
// past it.
QRect onWholeDevicePixels(QRect available, qreal ratio) {
  // At a whole ratio each logical pixel is a whole number of device pixels and there is nothing to
  // trim.
  if (std::abs(ratio - std::round(ratio)) < 1e-9) return available;
  const auto whole = [ratio](int length) {
    // The smallest device length that Qt would round to this logical one. For 683 at 1.5 it is
    // 682.5 * 1.5 = 1023.75, so 1024, and 1024 / 1.5 rounded down is 682. For 720 it is 1080,
    // which divides evenly, so 720 stays. The 1e-6 keeps floating-point noise from tipping a whole
    // result over.
    const double fewestDevicePixels = std::ceil((length - 0.5) * ratio - 1e-6);
    return std::min(length, int(std::floor(fewestDevicePixels / ratio + 1e-6)));
  };
  available.setSize({whole(available.width()), whole(available.height())});
  return available;
}

QRect availableOn(const QScreen *screen) {
  return screen ? onWholeDevicePixels(screen->availableGeometry(), screen->devicePixelRatio())
                : QRect();
}

} // namespace

// The figures get a layout request when a row, note or message appears, goes or changes its size,
// so no code that alters them has to resize the window. The event is passed on and not swallowed.
bool ContrastWindow::eventFilter(QObject *watched, QEvent *event) {
  if (watched == scroll->widget() && event->type() == QEvent::LayoutRequest) fitToScreen();
  return QDialog::eventFilter(watched, event);
}

// Has two ways of working. A hidden window gets the size its figures want within the whole screen;
// an open one keeps its place and may use just the space that is left around it.
void ContrastWindow::fitToScreen() {
  ensurePolished(); // the figures' sizes as they will show
  const QWidget *main = parentWidget();
  // The main window's screen counts, since the window is placed beside it and may not have been on
  // a screen itself yet.
  const QScreen *s = main ? main->screen() : screen();
  const QRect available = availableOn(s);
  QSize room(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  // A title bar's height to spare: a desktop may draw its frame taller than
  // it tells, or round it at a scale factor.
  const int spare = style()->pixelMetric(QStyle::PM_TitleBarHeight);
  // With 1920 by 1040 available, a frame that adds 2 by 32 and a title bar of 24, the room is 1918
  // by 984.
  if (s) room = available.size() - (main ? frameAround(*main) : QSize()) - QSize(0, spare);
  const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, scroll);
  // Asked of the figures and not of the scroll area, because a scroll area limits its own size
  // hint and would ask for too little.
  const QSize wanted = scroll->widget()->sizeHint();
  if (!isVisible()) {
    setFixedSize(contrastWindowSize(wanted, room, bar));
    return;
  }
  // Open: it stays where it is and keeps its width; it grows only into the
  // room the screen has right of it and below it, and scrolls beyond that.
  if (s) {
    // Its frame as the desktop tells it; until it does, the main window's
    // frame edges stand in (none on Wayland, where no frame is told).
    QRect frame = frameGeometry();
    // Equal rectangles mean that no frame has been told yet. The four differences are how far the
    // main window's frame sticks out on each side, negative at the left and top, as adjust wants
    // them.
    if (frame == geometry() && main) {
      const QRect mainFrame = main->frameGeometry(), mainClient = main->geometry();
      frame.adjust(mainFrame.left() - mainClient.left(), mainFrame.top() - mainClient.top(),
                   mainFrame.right() - mainClient.right(),
                   mainFrame.bottom() - mainClient.bottom());
    }
    // The free space between the frame and the screen's edge, negative where the frame is already
    // past it. Added to the present size it gives the largest size that still fits here: with 612
    // pixels free to the right, a window 400 wide may reach 1012.
    const QSize beyond(available.right() - frame.right(), available.bottom() - frame.bottom());
    room = room.boundedTo(beyond + size() - QSize(0, spare));
  }
  setFixedSize(contrastWindowResize(size(), wanted, room, bar));

  // Where it still reaches past the screen's edge (its frame known only now),
  // moved back onto the screen.
  if (!s) return;
  // Read again, because setFixedSize has just changed it.
  const QRect frame = frameGeometry();
  // Zero or negative: a frame whose right edge is at 1939 on a screen that ends at 1919 moves by
  // -20.
  QPoint shift(std::min(0, available.right() - frame.right()),
               std::min(0, available.bottom() - frame.bottom()));
  // The left and top edges have the last word. A frame too large for the screen ends up with its
  // title bar in view, and one that starts left of the screen or above it is pushed back in.
  shift.rx() = std::max(shift.x(), available.left() - frame.left());
  shift.ry() = std::max(shift.y(), available.top() - frame.top());
  if (!shift.isNull()) move(pos() + shift);
}

// Keeps one window for each main window: a later call finds the first one among the form's direct
// children and brings it back where it was. For a new window the order matters: its rows decide
// its size, and the size decides its place.
ContrastWindow *ContrastWindow::open(PageFace &face, QWidget &form, const QRect &mayCover) {
  auto *w = form.findChild<ContrastWindow *>(QString(), Qt::FindDirectChildrenOnly);
  if (!w) {
    w = new ContrastWindow(face, &form);
    // Sized with the rows the page shows (a picture's, a scrim's), so that it
    // need not grow once it is on the screen.
    w->refresh();
    w->fitToScreen();
    if (const QScreen *screen = form.screen()) {
      // Its frame will be the main window's kind of frame. The place is given for
      // the client area: before the window is mapped its frame is not known, and
      // a window manager would put a frame placed at the screen's edge past it.
      const QPoint frameOffset = form.geometry().topLeft() - form.frameGeometry().topLeft();
      const QSize frame = w->size() + frameAround(form);
      // The part that may be hidden comes in the main window's own coordinates, while the placing
      // works in those of the screen.
      const QRect cover = mayCover.isValid()
                              ? QRect(form.mapToGlobal(mayCover.topLeft()), mayCover.size())
                              : QRect();
      const QPoint at =
          contrastWindowPlace(availableOn(screen), form.frameGeometry(), frame, cover);
      // Moving from the frame's corner to the client area's corner is what frameOffset is for;
      // setGeometry speaks of the client area.
      w->setGeometry(QRect(at + frameOffset, w->size()));
    }
  }
  // A window of its own, not one that floats above the main window: clicking the
  // main window brings that to the front.
  w->winId();
  // There is no window handle until the native window exists, so winId() has to come first to
  // create it.
  w->windowHandle()->setTransientParent(nullptr);
  w->show();
  w->raise();
  w->activateWindow();
  return w;
}

// The palette is kept even while hidden; just the drawing is put off.
void ContrastWindow::showColours(const Palette &colours) {
  colours_ = colours;
  if (isVisible()) refresh();
}

// Takes the colours from the page once more and fills the rows before the window appears, since
// changes made while it was hidden updated no labels.
void ContrastWindow::showEvent(QShowEvent *event) {
  if (face_) colours_ = face_->model().page().colours;
  refresh();
  QDialog::showEvent(event);
}

void ContrastWindow::hideEvent(QHideEvent *event) {
  // Closing the window ends the simulation; the main window being minimised does not.
  if (!event->spontaneous()) visionChoice->setCurrentIndex(0);
  QDialog::hideEvent(event);
}

// Rewrites every row from colours_ and ends with the picture's rows, so a caller has to bring
// colours_ up to date first and need do nothing more.
void ContrastWindow::refresh() {
  const Rgb back = colours_[Slot::Back];
  const Rgb text = colours_[Slot::Text];
  for (std::size_t i = 0; i < kWords.size(); ++i) {
    setSwatch(backSwatches_[i], colours_[kWords[i]]);
    setSwatch(pictureSwatches_[i], colours_[kWords[i]]);
  }
  for (std::size_t i = 0; i < kLinks.size(); ++i)
    setSwatch(textSwatches_[i], colours_[kLinks[i]]);
  for (std::size_t i = 0; i < kWords.size(); ++i) {
    const double ratio = contrastRatio(colours_[kWords[i]], back);
    BackRow &r = backRows[i];
    r.ratio->setText(ratioText(ratio));
    setVerdict(r.aa, meetsContrast(ratio, kContrastAA));
    setVerdict(r.aaa, meetsContrast(ratio, kContrastAAA));
    setVerdict(r.large, meetsContrast(ratio, kContrastLargeText));
    // AA alone decides: a colour that passes AA and fails AAA shows the failed verdict but offers
    // no Fix.
    r.fix->setVisible(!meetsContrast(ratio, kContrastAA));
  }
  for (std::size_t i = 0; i < kLinks.size(); ++i) {
    const double ratio = contrastRatio(colours_[kLinks[i]], text);
    TextRow &r = textRows[i];
    r.ratio->setText(ratioText(ratio));
    const bool apart = meetsContrast(ratio, kLinkAgainstText);
    setVerdict(r.verdict, apart);
    r.fix->setVisible(!apart);
    showSeen(r.seen, colours_[kLinks[i]], text, apart);
  }
  showPictureFigures();
}

std::vector<Rgba> picturePixels(const QImage &picture) {
  // In this format each pixel is one 32-bit value with its alpha kept apart from the colour, so a
  // scan line can be read as QRgb whatever format the picture had. A null picture has no lines and
  // gives an empty list.
  const QImage drawn = picture.convertToFormat(QImage::Format_ARGB32);
  std::vector<Rgba> pixels;
  // Both factors are widened first, so that a very large picture cannot overflow int.
  pixels.reserve(static_cast<std::size_t>(drawn.width()) *
                 static_cast<std::size_t>(drawn.height()));
  for (int y = 0; y < drawn.height(); ++y) {
    const auto *line = reinterpret_cast<const QRgb *>(drawn.constScanLine(y));
    for (int x = 0; x < drawn.width(); ++x)
      pixels.push_back(
          {static_cast<std::uint8_t>(qRed(line[x])), static_cast<std::uint8_t>(qGreen(line[x])),
           static_cast<std::uint8_t>(qBlue(line[x])), static_cast<std::uint8_t>(qAlpha(line[x]))});
  }
  return pixels;
}

namespace {

// A pixel that is partly transparent lets Back through, so what the words really stand on depends
// on Back and has to be worked out again when Back changes.
std::vector<Rgb> seenOn(std::span<const Rgba> pixels, Rgb back) {
  std::vector<Rgb> seen;
  seen.reserve(pixels.size());
  for (const Rgba &px : pixels)
    seen.push_back(overBackground(px, back));
  return seen;
}

// Words switched off in the page are left out, so they put no demands on the scrim.
std::vector<Rgb> shownWords(const Page &page) {
  std::vector<Rgb> words;
  for (std::size_t i = 0; i < kWordSlots.size(); ++i)
    if (page.wordShown[i]) words.push_back(page.colours[kWordSlots[i]]);
  return words;
}

} // namespace

ScrimFit fitPageScrim(const Page &page, const QImage &shown) {
  if (shown.isNull()) return {};
  return fitScrim(seenOn(picturePixels(shown), page.colours[Slot::Back]), page.colours[Slot::Back],
                  shownWords(page));
}

// The opacity goes from hundredths to an alpha of 0 to 255, and the 50 rounds to the nearest: 50
// hundredths give (12750 + 50) / 100 = 128, and 100 give 255.
QColor scrimColour(const Scrim &scrim) {
  return QColor(scrim.colour.r, scrim.colour.g, scrim.colour.b,
                (scrim.hundredths * 255 + 50) / 100);
}

// Converting a picture is slow, so the pixels are kept under the image's cache key, which changes
// whenever the image does. Without a face or a picture the list is empty and the key 0. The
// reference is to the member itself, so a later call may change what it shows.
const std::vector<Rgba> &ContrastWindow::visiblePixels() {
  const QImage shown = face_ ? face_->shownPicture() : QImage();
  if (shown.isNull()) {
    pixels_.clear();
    pixelsKey_ = 0;
    return pixels_;
  }
  if (shown.cacheKey() == pixelsKey_) return pixels_;

  pixels_ = picturePixels(shown);
  pixelsKey_ = shown.cacheKey();
  return pixels_;
}

namespace {
// The pixels under the scrim `fit` found, where it found one.
void laidUnder(std::vector<Rgb> &seen, const ScrimFit &fit) {
  // With no scrim found the pixels stay as they are.
  if (fit.scrim)
    for (Rgb &c : seen)
      c = underScrim(c, fit.scrim->colour, fit.scrim->hundredths);
}
} // namespace

// Reads Back from colours_, so the caller has to refresh that from the page first. The copy
// returned belongs to the caller.
std::vector<Rgb> ContrastWindow::seenPixels() {
  std::vector<Rgb> seen = seenOn(visiblePixels(), colours_[Slot::Back]);
  // Under the page's scrim, where it has one on.
  if (face_ && face_->model().page().scrim)
    laidUnder(seen, fitScrim(seen, colours_[Slot::Back], shownWords(face_->model().page())));
  return seen;
}

void ContrastWindow::showPictureFigures() {
  // Has to come first: it brings pixelsKey_ up to date, which the tests below compare with.
  const std::vector<Rgba> &pixels = visiblePixels();
  pictureNote->setVisible(pixels.empty());
  pictureFigures_->setVisible(!pixels.empty());
  const Rgb back = colours_[Slot::Back];
  // Two stages are kept. picture_ depends on the pixels alone, backdrop_ on the pixels and Back.
  // Dragging Back's slider therefore redoes just the second, and changing a word's colour redoes
  // neither.
  if (backdropFrom_ != pixelsKey_) {
    picture_ = PictureBackdrop(pixels);
    backdropBack_.reset();
  }
  if (backdropFrom_ != pixelsKey_ || backdropBack_ != back) {
    backdrop_ = picture_.over(back);
    // Noted after both tests have used the old key, or the second would no longer see that the
    // picture had changed.
    backdropFrom_ = pixelsKey_;
    backdropBack_ = back;
  }
  // The scrim: named whether on or not; while on, the rows rate the picture under it.
  const Page page = face_ ? face_->model().page() : Page{};
  std::vector<Rgb> seen = seenOn(pixels, back);
  const ScrimFit fit = seen.empty() ? ScrimFit{} : fitScrim(seen, back, shownWords(page));
  {
    // Without this, setting the tick to match the page would raise toggled, and an Undo that
    // switches the scrim would at once make a new step of its own.
    const QSignalBlocker quiet(scrimChoice);
    scrimChoice->setChecked(page.scrim);
  }
  scrimChoice->setVisible(!pixels.empty());
  overPictureChoice->setVisible(!pixels.empty());
  scrimNote->setVisible(!pixels.empty());
  // Three outcomes: a scrim was found; one word cannot be helped by any scrim, and it is named; or
  // no word is singled out, yet no single scrim serves them together.
  if (fit.scrim) {
    scrimNote->setText(QString::fromStdString(scrimText(*fit.scrim)));
  } else if (fit.word) {
    scrimNote->setText(tr("No scrim lets %1 read").arg(slotWord(kWordSlots[*fit.word])));
  } else {
    scrimNote->setText(tr("No one scrim suits every word"));
  }
  scrimNote->setToolTip(fit.scrim ? QString()
                        : !fit.word
                            ? tr("The words need scrims of different colours: light "
                                 "words a dark one, dark words a light one.")
                            : tr("The word is too close to Back's colour, black and white alike: "
                                 "no opacity of any of them lets it reach %1 everywhere.")
                                  .arg(minimum(kContrastAA)));
  // A scrim of 0 hundredths changes nothing, so the stored backdrop is used as it is and no second
  // one has to be built.
  const bool scrimOn = page.scrim && fit.scrim && fit.scrim->hundredths > 0;
  // The picture under the scrim just found, not found again.
  if (scrimOn) laidUnder(seen, fit);
  // The pixels are moved and not copied, so seen must not be used below this line.
  const ContrastBackdrop scrimmed{scrimOn ? std::move(seen) : std::vector<Rgb>{}};
  const ContrastBackdrop &rated = scrimOn ? scrimmed : backdrop_;
  for (std::size_t i = 0; i < kWords.size(); ++i) {
    // Empty when there are no pixels, which gives a dash for both figures and hides Fix.
    const auto spread = rated.spread(colours_[kWords[i]]);
    PictureRow &r = pictureRows[i];
    r.lowest->setText(spread ? ratioText(spread->lowest) : QStringLiteral("\u2013"));
    r.median->setText(spread ? ratioText(spread->median) : QStringLiteral("\u2013"));
    // The lowest ratio decides and not the median: a word is unreadable where it crosses its worst
    // spot, however good the rest is.
    r.fix->setVisible(spread && !meetsContrast(spread->lowest, kContrastAA));
    r.none->clear();
    r.none->hide(); // taking no column while it has nothing to say
  }
}

void ContrastWindow::fixOverPicture(Slot slot) {
  if (!face_) return;
  // Taken from the page before seenPixels, which mixes the picture with the Back held in colours_.
  colours_ = face_->model().page().colours;
  const std::vector<Rgb> seen = seenPixels();
  if (seen.empty()) return;
  const PictureFix found = nearestLightnessOverPicture(colours_[slot], seen, colours_[Slot::Back]);
  if (!found.colour) {
    // A slot that is not among the words would give the list's length, which the test below
    // catches.
    const auto at =
        static_cast<std::size_t>(std::find(kWords.begin(), kWords.end(), slot) - kWords.begin());
    if (at < pictureRows.size()) {
      pictureRows[at].none->setText(tr("none: best %1").arg(ratioText(found.lowest)));
      pictureRows[at].none->show();
    }
    message->setText(tr("No lightness of the %1 colour's hue reaches %2 over the whole "
                        "picture and on Back; the best is %3. Try another hue, or change Back.")
                         .arg(slotWord(slot), minimum(kContrastAA), ratioText(found.lowest)));
    message->show();
    return;
  }
  // Cleared before the model is changed. That change then comes back through the face, updates the
  // rows and hides this row's note.
  message->clear();
  message->hide();
  face_->model().setColour(slot, *found.colour, "Fix");
}

void ContrastWindow::fix(Slot slot) {
  if (!face_) return;
  const Palette &p = face_->model().page().colours;
  // What the colour must reach comes from fixNeeds, and the search returns nothing when no
  // lightness meets all of it. In that case the page is left untouched and the message explains
  // why.
  const auto fixed = nearestPassingLightness(p[slot], fixNeeds(p, slot));
  if (!fixed) {
    message->setText(
        slot == Slot::Text
            ? tr("No lightness of the Text colour's hue reaches %1 against Back.")
                  .arg(minimum(kContrastAA))
            : tr("No lightness of the %1 colour's hue reaches both %2 against Back and %3 "
                 "against Text. Try another hue, or change Back or Text first.")
                  .arg(slotWord(slot), minimum(kContrastAA), minimum(kLinkAgainstText)));
    message->show();
    return;
  }
  message->clear();
  message->hide();
  face_->model().setColour(slot, *fixed, "Fix");
}

double ContrastWindow::pageLevel() const {
  return levelChoice->currentData().toDouble();
}

void ContrastWindow::fixWholePage() {
  if (!face_) return;
  PageModel &model = face_->model();
  const double level = pageLevel();
  const std::vector<Rgba> &pixels = visiblePixels();
  // The box keeps its tick while it is hidden, so whether there is a picture has to be asked as
  // well.
  const bool overPicture = overPictureChoice->isChecked() && !pixels.empty();
  const PictureBackdrop picture(overPicture ? pixels : std::vector<Rgba>{});
  const PageFix found = tintwell::fixPage(model.page().colours, level, kLightnessSteps,
                                          overPicture ? &picture : nullptr);
  QString said;
  if (!found.colours) {
    // Where the search names no pair, the first pair of the level stands in, so that the message
    // has two colours to speak of.
    const ContrastPair pair = found.unmet.value_or(pagePairs(level)[0]);
    said = tr("No page has every word %1 against Back and each link %2 against Text with the "
              "hues it has: %3 against %4 cannot reach %5 as well. Nothing was changed.")
               .arg(minimum(level), minimum(kLinkAgainstText), slotWord(pair.word),
                    slotWord(pair.against), minimum(pair.minimum));
  } else if (*found.colours == model.page().colours) {
    said = tr("The page passes already.");
  } else {
    // The colours are replaced on a copy and handed over together, so the whole fix is one named
    // step, undone at one go.
    Page next = model.page();
    next.colours = *found.colours;
    model.change(next, "Fix page");
    if (found.backMoved) said = tr("No page with this Back passes, so Back moved too.");
  }
  // Set after model.change, because the handler for the face's change clears the message; written
  // earlier, the note about Back would be lost.
  message->setText(said);
  message->setVisible(!said.isEmpty());
}

void ContrastWindow::setVision(Vision v) {
  const auto index = static_cast<int>(v);
  // Called both by the combo box and directly. A direct call just moves the combo box, whose
  // signal leads back here with the index already right, so the filter is set once and the list
  // agrees with the preview.
  if (visionChoice->currentIndex() != index) {
    visionChoice->setCurrentIndex(index); // comes back here
    return;
  }
  if (!face_) return;
  // Normal vision removes the filter altogether, so the preview's colours are not sent through a
  // simulation. The other filters hold v by value, as they are still called long after this
  // function has returned.
  if (v == Vision::Normal)
    face_->setPreviewFilter({});
  else
    face_->setPreviewFilter([v](Rgb c) { return simulateVision(c, v); });
}

} // namespace tintwell
