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
