// What the main window shows of the page, for the windows that watch it: the
// five colours, the picture as the preview draws it, and what the preview
// shows of each colour. A watcher sees the main window through this face
// alone: it never reaches a control, and the face going away first (the main
// window is torn down) leaves it nothing to do.
#pragma once

#include "Colour.h"

#include <QImage>
#include <QObject>

#include <functional>

namespace tintwell {

class PageFace : public QObject {
  Q_OBJECT
public:
  using QObject::QObject;

  // The five colours, as the sliders hold them now.
  virtual Palette colours() const = 0;

  // Gives a slot a colour the way the colour chooser does: its R, G and B
  // sliders in that order. One coloursChanged follows, however many moved.
  virtual void setColour(Slot slot, Rgb colour) = 0;

  // The picture as the preview draws it: stretched smoothly to the picture
  // box in device pixels (premultiplied, with the box's device pixel ratio),
  // before the background shows through and before the preview filter. A
  // null image while no picture shows: none loaded, fitted to nothing, or hidden.
  virtual QImage shownPicture() const = 0;

  // What the preview shows of each colour (panel, sample words, picture); an
  // empty function, the default, shows the colours themselves. Changes only
  // the display: colour values, sliders, fields and texts stay as they are.
  virtual void setPreviewFilter(std::function<Rgb(Rgb)> filter) = 0;

signals:
  // The window has recalculated. One notice per user action: a colour pick,
  // a committed field or a Fix that sets several sliders gives one.
  void coloursChanged();
  // The shown picture changed: loaded, removed, resized, shown or hidden.
  void pictureChanged();
};

} // namespace tintwell
