#include "Widgets.h"

#include "Transparency.h"

#include <QAction>
#include <QHash>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

#include <QRadioButton>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <algorithm>
#include <cmath>
#include <tuple>
#include <utility>

namespace tintwell {

ImageBox::ImageBox(QWidget *parent) : QWidget(parent) {}

void ImageBox::setPicture(const QImage &image) {
  picture_ = image;
  drawn_ = QImage();
  rated_ = QImage();
  filtered_ = QImage();
  update();
  emit pictureChanged();
}

void ImageBox::clearPicture() {
  picture_ = QImage();
  drawn_ = QImage();
  rated_ = QImage();
  filtered_ = QImage();
  update();
  emit pictureChanged();
}

void ImageBox::setPixelFilter(std::function<Rgb(Rgb)> filter) {
  filter_ = std::move(filter);
  filtered_ = QImage();
  update();
}

namespace {

// The picture stretched smoothly to `size` pixels, premultiplied.
QImage stretched(const QImage &picture, QSize size) {
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.drawImage(image.rect(), picture);
  return image;
}

} // namespace

QImage ImageBox::drawn() const {
  if (picture_.isNull() || width() <= 0 || height() <= 0) return {};
  // Made at the size it is shown at, so a large picture costs no more than a small one.
  const qreal dpr = devicePixelRatioF();
  const QSize size = this->size() * dpr;
  if (drawn_.size() != size || drawn_.devicePixelRatio() != dpr) {
    drawn_ = stretched(picture_, size);
    drawn_.setDevicePixelRatio(dpr);
  }
  return drawn_;
}

QImage ImageBox::rated() const {
  if (picture_.isNull() || width() <= 0 || height() <= 0) return {};
  if (rated_.size() != size()) rated_ = stretched(picture_, size());
  return rated_;
}

void ImageBox::setOverlay(const QColor &overlay) {
  if (overlay == overlay_) return;
  overlay_ = overlay;
  update();
}

void ImageBox::paintEvent(QPaintEvent *) {
  const QImage shown = drawn();
  if (shown.isNull()) return;
  QPainter p(this);
  const auto layOverlay = [&] {
    if (!overlay_.isValid()) return;
    QColor c = overlay_;
    if (filter_) {
      const Rgb seen =
          filter_({static_cast<std::uint8_t>(c.red()), static_cast<std::uint8_t>(c.green()),
                   static_cast<std::uint8_t>(c.blue())});
      c.setRgb(seen.r, seen.g, seen.b, c.alpha());
    }
    p.fillRect(rect(), c);
  };
  if (!filter_) {
    p.drawImage(rect(), shown);
    layOverlay();
    return;
  }
  if (filtered_.isNull() || filteredFrom_ != shown.cacheKey()) {
    QImage image = shown.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
      auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
      for (int x = 0; x < image.width(); ++x) {
        const Rgb c = filter_({static_cast<std::uint8_t>(qRed(line[x])),
                               static_cast<std::uint8_t>(qGreen(line[x])),
                               static_cast<std::uint8_t>(qBlue(line[x]))});
        line[x] = qRgba(c.r, c.g, c.b, qAlpha(line[x]));
      }
    }
    image.setDevicePixelRatio(shown.devicePixelRatio());
    filtered_ = std::move(image);
    filteredFrom_ = shown.cacheKey();
  }
  p.drawImage(rect(), filtered_);
  layOverlay();
}

void ImageBox::resizeEvent(QResizeEvent *event) {
  QWidget::resizeEvent(event);
  emit pictureChanged();
}

void ImageBox::showEvent(QShowEvent *event) {
  QWidget::showEvent(event);
  emit pictureChanged();
}

void ImageBox::hideEvent(QHideEvent *event) {
  QWidget::hideEvent(event);
  emit pictureChanged();
}

void ImageBox::mouseDoubleClickEvent(QMouseEvent *event) {
  event->accept();
}

void PictureButton::setGlyph(const QImage &glyph) {
  if (glyph.isNull()) {
    setIcon(QIcon());
    return;
  }
  setIcon(QIcon(QPixmap::fromImage(pictures::withBottomLeftKeyedOut(glyph))));
}

void PictureButton::paintEvent(QPaintEvent *) {
  QStylePainter p(this);
  QStyleOptionButton opt;
  initStyleOption(&opt);
  p.drawControl(QStyle::CE_PushButtonBevel, opt);

  const int shift = isDown() ? 1 : 0;
  const QRect glyph(kMargin + shift, (height() - kGlyph) / 2 + shift, kGlyph, kGlyph);
  if (!icon().isNull())
    icon().paint(&p, glyph, Qt::AlignCenter, isEnabled() ? QIcon::Normal : QIcon::Disabled);

  const int textLeft = glyph.right() + 1 + kSpacing;
  const QRect textRect(textLeft, shift, width() - textLeft - kMargin, height());
  p.setFont(font());
  p.setPen(
      palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
  p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextShowMnemonic, text());

  if (hasFocus()) {
    QStyleOptionFocusRect focus;
    focus.initFrom(this);
    focus.rect = style()->subElementRect(QStyle::SE_PushButtonFocusRect, &opt, this);
    p.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
  }
}

namespace {

// A push button's frame with its bevel inside, in pixels.
constexpr int kPushButtonFrame = 2;

// The radio indicator's diameter: a pixel less than the button is high, never
// more than the stock indicator.
qreal radioDiameter(const QRect &rect, int stock) {
  return std::max<qreal>(3.0, std::min<qreal>(stock, rect.height() - 1.0));
}

// The device rows, relative to the baseline, that a caption's ink covers
// when drawn at k times its size: first and last.
std::pair<int, int> captionRows(const QFont &font, const QString &text, qreal k, qreal device) {
  const int base = static_cast<int>(std::ceil(font.pixelSize() * 2 * device));
  const QSize size(
      static_cast<int>(std::ceil((QFontMetricsF(font).horizontalAdvance(text) * k + 4) * device)),
      base * 2);
  QImage scratch(size, QImage::Format_ARGB32_Premultiplied);
  scratch.fill(Qt::transparent);
  scratch.setDevicePixelRatio(device);
  {
    QPainter p(&scratch);
    p.setFont(font);
    p.setPen(Qt::black);
    p.translate(2, base / device);
    p.scale(k, k);
    p.drawText(QPointF(0, 0), text);
  }
  int first = base, last = base;
  bool any = false;
  for (int y = 0; y < scratch.height(); ++y) {
    const auto *line = reinterpret_cast<const QRgb *>(scratch.constScanLine(y));
    for (int x = 0; x < scratch.width(); ++x)
      if (qAlpha(line[x]) != 0) {
        if (!any) first = y;
        last = y;
        any = true;
        break;
      }
  }
  return {first - base, last - base};
}

struct CaptionFit {
  qreal k;          // the caption's size, a fraction of its font's
  int above, below; // its ink's first and last device rows, relative to the baseline
};

// The largest size, in steps of 4%, at which a caption's ink fits `rows` device rows. Found by
// drawing it, so each caption's answer is kept: a repaint (a hover, a click) asks again.
CaptionFit captionFit(const QFont &font, const QString &text, int rows, qreal device) {
  static QHash<QString, CaptionFit> known;
  const QString key = QStringLiteral("%1|%2|%3|%4").arg(font.key()).arg(rows).arg(device).arg(text);
  if (const auto found = known.constFind(key); found != known.cend()) return *found;
  qreal k = 1.0;
  auto [above, below] = captionRows(font, text, k, device);
  for (int tries = 0; tries < 16 && below - above + 1 > rows; ++tries) {
    k *= 0.96;
    std::tie(above, below) = captionRows(font, text, k, device);
  }
  return *known.insert(key, {k, above, below});
}

// A radio indicator `diameter` device pixels across: a ring as wide as a
// logical pixel, and when checked a dot a ring's width inside it. Each pixel
// gets as much ink as its centre lies inside the shape (half a pixel of
// smoothing at the edges).
QImage radioIndicator(int diameter, qreal device, bool checked, const QColor &ink) {
  QImage image(diameter, diameter, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  const qreal ring = std::max<qreal>(1.0, std::floor(device));
  const qreal centre = diameter / 2.0;
  const qreal ringMiddle = centre - ring / 2.0;
  const qreal dot = std::max<qreal>(1.0, centre - 2 * ring);
  for (int y = 0; y < diameter; ++y)
    for (int x = 0; x < diameter; ++x) {
      const qreal distance = std::hypot(x + 0.5 - centre, y + 0.5 - centre);
      qreal cover = std::clamp(ring / 2.0 + 0.5 - std::abs(distance - ringMiddle), 0.0, 1.0);
      if (checked) cover = std::max(cover, std::clamp(dot + 0.5 - distance, 0.0, 1.0));
      if (cover <= 0) continue;
      QColor c = ink;
      c.setAlphaF(static_cast<float>(ink.alphaF() * cover));
      image.setPixel(x, y, qPremultiply(c.rgba()));
    }
  return image;
}

} // namespace

int SmallControlStyle::pixelMetric(PixelMetric metric, const QStyleOption *option,
                                   const QWidget *widget) const {
  const int stock = QProxyStyle::pixelMetric(metric, option, widget);
  switch (metric) {
  case PM_ExclusiveIndicatorWidth:
  case PM_ExclusiveIndicatorHeight:
    if (qobject_cast<const QRadioButton *>(widget))
      return static_cast<int>(radioDiameter(widget->rect(), stock));
    return stock;
  case PM_RadioButtonLabelSpacing:
    if (qobject_cast<const QRadioButton *>(widget)) return 3;
    return stock;
  default: return stock;
  }
}

void SmallControlStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option,
                                      QPainter *painter, const QWidget *widget) const {
  if (element != PE_IndicatorRadioButton || !qobject_cast<const QRadioButton *>(widget)) {
    QProxyStyle::drawPrimitive(element, option, painter, widget);
    return;
  }
  // A ring in the caption's ink with, when checked, a dot of the same ink
  // inside it, a ring's width clear of it; the window shows through the
  // rest. A light well with a dark dot, as stock styles draw it, reads the
  // wrong way round on the black window at 7 pixels: the dark dot leaves a
  // light ring (off) and the unchecked well is a light disc (on).
  // Set pixel by pixel on the device's pixels, so that ring, gap and dot
  // stay apart and sharp at any scale.
  // Device pixels per logical pixel, as the painter maps them (a widget
  // rendered into a picture has its scale there, not in its device).
  const QTransform toDevice = painter->deviceTransform();
  const qreal device = std::max(1.0, std::sqrt(std::abs(toDevice.determinant())));
  const QPointF corner = toDevice.map(QPointF(option->rect.topLeft()));
  const int side = std::min(option->rect.width(), option->rect.height());
  const int diameter = std::max(5, static_cast<int>(std::floor((side - 1) * device)));
  const int room = static_cast<int>(std::floor(side * device));
  const QPoint at(static_cast<int>(std::round(corner.x())) + (room - diameter) / 2,
                  static_cast<int>(std::round(corner.y())) + (room - diameter) / 2);
  const bool enabled = option->state & State_Enabled;
  const QColor ink =
      option->palette.color(enabled ? QPalette::Active : QPalette::Disabled, QPalette::WindowText);
  painter->save();
  // The world transform that leaves device pixels as they are, at `at`.
  painter->setWorldTransform(QTransform::fromTranslate(at.x(), at.y()) * toDevice.inverted() *
                             painter->worldTransform());
  painter->drawImage(QPoint(0, 0), radioIndicator(diameter, device, option->state & State_On, ink));
  painter->restore();
}

void SmallControlStyle::drawControl(ControlElement element, const QStyleOption *option,
                                    QPainter *painter, const QWidget *widget) const {
  const auto *button = qstyleoption_cast<const QStyleOptionButton *>(option);
  if (element == CE_PushButtonLabel && button && button->icon.isNull() &&
      qobject_cast<const QPushButton *>(widget)) {
    // A caption wider than the inside of the frame and bevel, less a clear
    // pixel and the smoothing of the glyph edges each side, has its letters
    // set closer; the face keeps its size.
    const qreal room = option->rect.width() - 2 * (kPushButtonFrame + 2);
    const qreal wide = QFontMetricsF(painter->font()).horizontalAdvance(button->text);
    if (wide > room && button->text.size() > 1) {
      QFont closer = painter->font();
      closer.setLetterSpacing(QFont::AbsoluteSpacing, (room - wide) / (button->text.size() - 1));
      painter->save();
      painter->setFont(closer);
      QProxyStyle::drawControl(element, option, painter, widget);
      painter->restore();
      return;
    }
  }
  if (element != CE_RadioButton || !button || !qobject_cast<const QRadioButton *>(widget)) {
    QProxyStyle::drawControl(element, option, painter, widget);
    return;
  }
  // The indicator at the left, vertically centred.
  const QRect r = option->rect;
  const int d = pixelMetric(PM_ExclusiveIndicatorWidth, option, widget);
  QStyleOptionButton indicator = *button;
  indicator.rect = QRect(r.left(), r.top() + (r.height() - d) / 2, d, d);
  drawPrimitive(PE_IndicatorRadioButton, &indicator, painter, widget);

  // The caption's ink centred in the height. An 11-pixel face is taller than
  // a 9-pixel button from its capitals to its descenders: a caption that
  // would be cut ("Style") is drawn just small enough to fit whole. Measured
  // on the device's pixels, into which the smoothing of an edge spills.
  const qreal device = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
  const int rows = static_cast<int>(std::floor(r.height() * device));
  const auto [k, above, below] = captionFit(widget->font(), button->text, rows, device);
  const qreal baseline = r.top() + ((rows - (below - above + 1)) / 2 - above) / device;
  const qreal left = indicator.rect.right() + 1 + pixelMetric(PM_RadioButtonLabelSpacing);
  const qreal width = QFontMetricsF(widget->font()).horizontalAdvance(button->text) * k;
  const bool enabled = option->state & State_Enabled;
  const QPalette::ColorGroup group = enabled ? QPalette::Active : QPalette::Disabled;
  painter->save();
  QPalette::ColorRole inkRole = QPalette::WindowText;
  if (option->state & State_HasFocus) {
    // The focus mark: the caption on the selection colour, which shows on
    // the black window where a dotted frame in a 9-pixel button cannot.
    painter->fillRect(QRectF(left - 1, r.top(), width + 2, r.height()),
                      option->palette.color(group, QPalette::Highlight));
    inkRole = QPalette::HighlightedText;
  }
  painter->setFont(widget->font());
  painter->setPen(option->palette.color(group, inkRole));
  painter->translate(left, baseline);
  painter->scale(k, k);
  painter->drawText(QPointF(0, 0), button->text);
  painter->restore();
}

void SmallControlStyle::drawComplexControl(ComplexControl control,
                                           const QStyleOptionComplex *option, QPainter *painter,
                                           const QWidget *widget) const {
  QProxyStyle::drawComplexControl(control, option, painter, widget);
  if (control != CC_ScrollBar) return;

  const bool enabled = option->state & State_Enabled;
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  painter->setPen(Qt::NoPen);
  painter->setBrush(
      option->palette.color(enabled ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
  for (const SubControl part : {SC_ScrollBarSubLine, SC_ScrollBarAddLine}) {
    const QRectF r = subControlRect(control, option, part, widget);
    const qreal half = std::max<qreal>(1.5, std::min(r.width(), r.height()) * 0.3);
    const QPointF c = r.center();
    const bool left = part == SC_ScrollBarSubLine;
    const qreal tip = left ? c.x() - half / 2 : c.x() + half / 2;
    const qreal base = left ? tip + half : tip - half;
    const QPointF arrow[] = {{tip, c.y()}, {base, c.y() - half}, {base, c.y() + half}};
    painter->drawPolygon(arrow, 3);
  }
  painter->restore();
}

QList<QKeySequence> undoKeys() {
  return {QKeySequence(Qt::CTRL | Qt::Key_Z)};
}

QList<QKeySequence> redoKeys() {
  return {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)};
}

HistoryActions addHistoryActions(QWidget &window, std::function<void()> undo,
                                 std::function<void()> redo) {
  HistoryActions actions{new QAction(&window), new QAction(&window)};
  actions.undo->setObjectName(QStringLiteral("UndoAction"));
  actions.undo->setShortcuts(undoKeys());
  actions.redo->setObjectName(QStringLiteral("RedoAction"));
  actions.redo->setShortcuts(redoKeys());
  for (QAction *a : {actions.undo, actions.redo}) {
    a->setShortcutContext(Qt::WindowShortcut);
    window.addAction(a);
  }
  QObject::connect(actions.undo, &QAction::triggered, &window, std::move(undo));
  QObject::connect(actions.redo, &QAction::triggered, &window, std::move(redo));
  return actions;
}

} // namespace tintwell
