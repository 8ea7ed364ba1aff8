#include "Widgets.h"

#include "Transparency.h"

#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QRadioButton>
#include <QStyleOptionButton>
#include <QStylePainter>

namespace tintwell {

ImageBox::ImageBox(QWidget *parent) : QWidget(parent) {}

void ImageBox::setPicture(const QImage &image) {
  picture_ = image;
  filtered_ = QImage();
  update();
  emit pictureChanged();
}

void ImageBox::clearPicture() {
  picture_ = QImage();
  filtered_ = QImage();
  update();
  emit pictureChanged();
}

void ImageBox::setPixelFilter(std::function<Rgb(Rgb)> filter) {
  filter_ = std::move(filter);
  filtered_ = QImage();
  update();
}

void ImageBox::paintEvent(QPaintEvent *) {
  if (picture_.isNull() || width() <= 0 || height() <= 0) return;
  QPainter p(this);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  if (!filter_) {
    p.drawImage(rect(), picture_);
    return;
  }

  // The filtered copy is made at the size it is shown at, so a large picture
  // costs no more than a small one.
  const qreal dpr = devicePixelRatioF();
  const QSize size = this->size() * dpr;
  if (filtered_.size() != size) {
    QImage drawn(size, QImage::Format_ARGB32_Premultiplied);
    drawn.fill(Qt::transparent);
    {
      QPainter d(&drawn);
      d.setRenderHint(QPainter::SmoothPixmapTransform);
      d.drawImage(drawn.rect(), picture_);
    }
    drawn = drawn.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < drawn.height(); ++y) {
      auto *line = reinterpret_cast<QRgb *>(drawn.scanLine(y));
      for (int x = 0; x < drawn.width(); ++x) {
        const Rgb c = filter_({static_cast<std::uint8_t>(qRed(line[x])),
                               static_cast<std::uint8_t>(qGreen(line[x])),
                               static_cast<std::uint8_t>(qBlue(line[x]))});
        line[x] = qRgba(c.r, c.g, c.b, qAlpha(line[x]));
      }
    }
    drawn.setDevicePixelRatio(dpr);
    filtered_ = std::move(drawn);
  }
  p.drawImage(rect(), filtered_);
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

int SmallControlStyle::pixelMetric(PixelMetric metric, const QStyleOption *option,
                                   const QWidget *widget) const {
  const int stock = QProxyStyle::pixelMetric(metric, option, widget);
  switch (metric) {
  case PM_ExclusiveIndicatorWidth:
  case PM_ExclusiveIndicatorHeight:
    if (qobject_cast<const QRadioButton *>(widget)) return std::min(stock, widget->height());
    return stock;
  case PM_DefaultFrameWidth:
    if (qobject_cast<const QLineEdit *>(widget)) return std::min(stock, 1);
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
  // A round indicator as large as the button's height allows, at any scale.
  const qreal d = std::min(option->rect.width(), option->rect.height()) - 1.0;
  QRectF circle(0, 0, d, d);
  circle.moveCenter(QRectF(option->rect).center());
  const bool enabled = option->state & State_Enabled;
  const QPalette::ColorGroup group = enabled ? QPalette::Active : QPalette::Disabled;
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  painter->setPen(QPen(option->palette.color(group, QPalette::Mid), 1.0));
  painter->setBrush(option->palette.color(group, QPalette::Base));
  painter->drawEllipse(circle);
  if (option->state & State_On) {
    painter->setPen(Qt::NoPen);
    painter->setBrush(option->palette.color(group, QPalette::Text));
    painter->drawEllipse(circle.center(), d * 0.27, d * 0.27);
  }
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

} // namespace tintwell
