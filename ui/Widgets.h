// Small widgets the main window needs beyond Qt's stock ones.
#pragma once

#include <QImage>
#include <QProxyStyle>
#include <QPushButton>
#include <QWidget>

namespace tintwell {

// The preview's picture box. It draws its picture stretched to its own size,
// is transparent where the picture is, and swallows double-clicks so that a
// double-click on a shown picture picks nothing.
class ImageBox : public QWidget {
  Q_OBJECT
public:
  explicit ImageBox(QWidget *parent = nullptr);

  void setPicture(const QImage &image);
  void clearPicture();
  const QImage &picture() const { return picture_; }
  bool hasPicture() const { return !picture_.isNull(); }

protected:
  void paintEvent(QPaintEvent *event) override;
  void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
  QImage picture_;
};

// A push button that draws a picture 5 pixels from its left edge and its
// caption 10 pixels right of the picture, in its own text colour.
class PictureButton : public QPushButton {
  Q_OBJECT
public:
  using QPushButton::QPushButton;

  // Sets the picture; as on classic bitmap buttons, the colour of its
  // bottom-left pixel is transparent, so the button face shows there.
  void setGlyph(const QImage &glyph);

  static constexpr int kMargin = 5;
  static constexpr int kSpacing = 10;
  static constexpr int kGlyph = 27;

protected:
  void paintEvent(QPaintEvent *event) override;
};

// The channel sliders are only 10 pixels high, where the stock arrows fade
// to nothing; this style draws them as solid triangles.
class ChannelSliderStyle : public QProxyStyle {
  Q_OBJECT
public:
  using QProxyStyle::QProxyStyle;
  void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option,
                          QPainter *painter, const QWidget *widget = nullptr) const override;
};

} // namespace tintwell
