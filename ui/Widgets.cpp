#include "Widgets.h"

#include <QMouseEvent>
#include <QPainter>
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

} // namespace tintwell
