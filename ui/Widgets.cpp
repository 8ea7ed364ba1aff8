#include "Widgets.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionButton>
#include <QStylePainter>

namespace tintwell {

ImageBox::ImageBox(QWidget *parent) : QWidget(parent) {}

void ImageBox::setPicture(const QImage &image) {
  picture_ = image;
  update();
}

void ImageBox::clearPicture() {
  picture_ = QImage();
  update();
}

void ImageBox::paintEvent(QPaintEvent *) {
  if (picture_.isNull() || width() <= 0 || height() <= 0) return;
  QPainter p(this);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.drawImage(rect(), picture_);
}

void ImageBox::mouseDoubleClickEvent(QMouseEvent *event) {
  event->accept();
}

void PictureButton::setGlyph(const QImage &glyph) {
  if (glyph.isNull()) {
    setIcon(QIcon());
    return;
  }
  QImage keyed = glyph.convertToFormat(QImage::Format_ARGB32);
  const QRgb key = keyed.pixel(0, keyed.height() - 1);
  for (int y = 0; y < keyed.height(); ++y) {
    auto *line = reinterpret_cast<QRgb *>(keyed.scanLine(y));
    for (int x = 0; x < keyed.width(); ++x)
      if (line[x] == key) line[x] = 0;
  }
  setIcon(QIcon(QPixmap::fromImage(keyed)));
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

void ChannelSliderStyle::drawComplexControl(ComplexControl control,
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
