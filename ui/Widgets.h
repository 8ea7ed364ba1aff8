// Small widgets the main window needs beyond Qt's stock ones.
#pragma once

#include "Colour.h"

#include <QColor>
#include <QImage>
#include <QKeySequence>
#include <QList>
#include <QProxyStyle>
#include <QPushButton>
#include <QWidget>

#include <functional>

class QAction;

namespace tintwell {

// The preview's picture box. It draws its picture stretched to its own size,
// is transparent where the picture is, and swallows double-clicks so that a
// double-click on a shown picture picks nothing.
// The keys of Undo (Ctrl+Z) and Redo (Ctrl+Shift+Z, Ctrl+Y).
QList<QKeySequence> undoKeys();
QList<QKeySequence> redoKeys();

// Undo and Redo for a window: actions named UndoAction and RedoAction on
// their keys anywhere in `window`, running `undo` and `redo`.
struct HistoryActions {
  QAction *undo = nullptr;
  QAction *redo = nullptr;
};
HistoryActions addHistoryActions(QWidget &window, std::function<void()> undo,
                                 std::function<void()> redo);

class ImageBox : public QWidget {
  Q_OBJECT
public:
  explicit ImageBox(QWidget *parent = nullptr);

  void setPicture(const QImage &image);
  void clearPicture();
  const QImage &picture() const { return picture_; }
  bool hasPicture() const { return !picture_.isNull(); }

  // The picture as the box draws it: stretched smoothly to the box's size in
  // device pixels, premultiplied, with the box's device pixel ratio, before
  // the pixel filter. A null image without a picture or without an area.
  // Painting draws exactly this; it is made once per picture and size.
  QImage drawn() const;

  // The picture stretched smoothly to the box's size in logical pixels, as
  // drawn() makes it at scale 1: one raster whatever the screen's scale
  // factor, for figures that must not depend on it. A null image where
  // drawn() gives one. Made once per picture and size.
  QImage rated() const;

  // What the box shows of each colour of its picture; by default (an empty
  // function) the colour itself. The picture itself stays as it is.
  void setPixelFilter(std::function<Rgb(Rgb)> filter);

  // A colour laid over the whole picture (a scrim); an invalid colour, the
  // default, lays nothing.
  void setOverlay(const QColor &overlay);
  QColor overlay() const { return overlay_; }

signals:
  // What the box shows changed: the picture was set or cleared, or the box
  // was resized, shown or hidden.
  void pictureChanged();

protected:
  void paintEvent(QPaintEvent *event) override;
  void mouseDoubleClickEvent(QMouseEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;
  void showEvent(QShowEvent *event) override;
  void hideEvent(QHideEvent *event) override;

private:
  QImage picture_;
  std::function<Rgb(Rgb)> filter_;
  mutable QImage drawn_; // drawn(), kept for the next call
  mutable QImage rated_; // rated(), kept for the next call
  QColor overlay_;
  QImage filtered_;         // drawn() through filter_
  qint64 filteredFrom_ = 0; // the cache key of the drawn() image filtered_ was made from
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

// The window's controls are small: sliders 10 pixels high, radio buttons 9,
// push buttons 75 wide. This style keeps them legible at that size: solid
// slider arrows where the stock ones fade to nothing, radio indicators and
// captions that fit the button's height with a focus mark that shows on
// black, and push button captions clear of the frame.
class SmallControlStyle : public QProxyStyle {
  Q_OBJECT
public:
  using QProxyStyle::QProxyStyle;
  int pixelMetric(PixelMetric metric, const QStyleOption *option = nullptr,
                  const QWidget *widget = nullptr) const override;
  void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget = nullptr) const override;
  void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                   const QWidget *widget = nullptr) const override;
  void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option,
                          QPainter *painter, const QWidget *widget = nullptr) const override;
};

} // namespace tintwell
