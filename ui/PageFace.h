// The page as the windows that show it see it: the model that holds the
// colours, the words, the mode, the picture and their history, and what only
// the main window's preview knows (the picture as drawn, the preview filter).
// A watcher sees the main window through this face alone: it never reaches a
// control, and the face going away first (the main window is torn down)
// leaves it nothing to do.
#pragma once

#include "Colour.h"
#include "Page.h"

#include <QImage>
#include <QObject>

#include <functional>

namespace tintwell {

class PageFace : public QObject {
  Q_OBJECT
public:
  using QObject::QObject;

  // Edits sent here are the user's steps: they show in every window and can be undone.
  virtual PageModel &model() = 0;
  virtual const PageModel &model() const = 0;

  // The picture as the preview shows it: stretched smoothly to the picture
  // box in logical pixels (premultiplied), one raster whatever the screen's
  // scale factor, so that the figures read from it are the same on every
  // screen; before the background shows through and before the preview
  // filter. A null image while no picture shows: none loaded, or fitted to nothing.
  virtual QImage shownPicture() const = 0;

  // What the preview shows of each colour (panel, sample words, picture); an
  // empty function, the default, shows the colours themselves. Changes only
  // the display: colour values, sliders, fields and texts stay as they are.
  virtual void setPreviewFilter(std::function<Rgb(Rgb)> filter) = 0;

signals:
  // Once for each user action, undo and redo, after every window's view of the
  // page follows it; `what` holds PageChange flags. kPictureChanged also comes
  // when the picture is drawn anew at another scale.
  void changed(tintwell::PageChanges what);
};

} // namespace tintwell
