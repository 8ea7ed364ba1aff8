// The Contrast window: how well the page's colours read, live.
//
// A small window beside the main window, opened from the preview's context
// menu or with F7. After every recalculation it rates Text, Link, VLink and
// ALink against Back and the three link colours against Text, and, while a
// picture is shown, each sample word's colour against the picture's pixels.
// A Fix button moves a failing colour to the nearest lightness of its hue
// that passes, and on a picture row to the nearest that reads over the whole
// picture; a chooser shows the preview as people with a colour-vision
// deficiency see it. The window sees the page through a PageFace alone: it
// reads the colours and the shown picture there, and sends its Fixes to the
// page's model, as steps that Undo takes back; it keeps no colours of its own.
#pragma once

#include "Colour.h"
#include "Contrast.h"
#include "Page.h"
#include "Scrim.h"
#include "Vision.h"

#include <QColor>
#include <QDialog>
#include <QImage>
#include <QPointer>

#include <array>
#include <optional>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QScrollArea;

namespace tintwell {

class PageFace;

class ContrastWindow : public QDialog {
  Q_OBJECT
public:
  // A window that watches `face`; `parent` owns it.
  ContrastWindow(PageFace &face, QWidget *parent);

  // Opens the Contrast window of `face`, shown beside `form` and owned by it:
  // created on first use, and brought to the front. Where the screen has no
  // room beside `form`, it covers `mayCover` (in form's coordinates) rather
  // than the rest of it.
  static ContrastWindow *open(PageFace &face, QWidget &form, const QRect &mayCover = {});

  // Moves the slot's colour to the nearest lightness of its hue that meets
  // fixNeeds() (Text: AA against Back; links also 3:1 against Text), one step
  // named "Fix". Says so in the window when none passes.
  void fix(Slot slot);

  // Moves the word's colour to the nearest lightness of its hue whose lowest
  // ratio over the visible picture, and on Back, reaches 4.5:1. When none
  // does, the row says so with the best ratio there is, and nothing moves.
  void fixOverPicture(Slot slot);

  // Moves Text and the links, and Back only where no page with it passes, to
  // the nearest page on which every pair of pagePairs() passes at the chosen
  // level, keeping each colour's hue: one step named "Fix page". The window
  // says when Back moved, and which pair cannot be met when no page passes.
  void fixWholePage();

  // The level Fix page reaches against Back: 4.5:1 (AA, the default) or 7:1 (AAA).
  double pageLevel() const;

  // The preview as a viewer with this vision sees it.
  void setVision(Vision v);

  // One row for a colour against Back: Text, Link, VLink, ALink.
  struct BackRow {
    QLabel *ratio = nullptr;
    QLabel *aa = nullptr;    // normal text, 4.5:1
    QLabel *aaa = nullptr;   // normal text, 7:1
    QLabel *large = nullptr; // large text, 3:1
    QPushButton *fix = nullptr;
  };
  // One row for a link colour against Text: Link, VLink, ALink.
  struct TextRow {
    QLabel *ratio = nullptr;
    QLabel *verdict = nullptr; // 3:1
    // The lowest ratio as protanopes, deuteranopes and tritanopes see both,
    // marked failed where only they see the pair below 3:1.
    QLabel *seen = nullptr;
    QPushButton *fix = nullptr;
  };
  // One row for a sample word over the picture: Text, Link, VLink, ALink.
  struct PictureRow {
    QLabel *lowest = nullptr;
    QLabel *median = nullptr;
    QPushButton *fix = nullptr; // shown while the lowest ratio is below 4.5:1
    QLabel *none = nullptr;     // what that Fix could not do
  };

  std::array<BackRow, 4> backRows{};
  std::array<TextRow, 3> textRows{};
  std::array<PictureRow, 4> pictureRows{};
  QLabel *pictureNote = nullptr; // shown while no picture is
  QComboBox *visionChoice = nullptr;
  QCheckBox *scrimChoice = nullptr; // the page's scrim, on or off
  QLabel *scrimNote = nullptr;      // "Scrim: black at 38 %", or why none does
  QPushButton *fixPageButton = nullptr;
  QComboBox *levelChoice = nullptr;       // AA, AAA
  QCheckBox *overPictureChoice = nullptr; // Fix page: and over the picture
  QLabel *message = nullptr;              // what Fix could not do, or Fix page did

  // The verdict texts.
  static QString passText();
  static QString failText();

  // The figures, which scroll where the screen is too low for them all.
  QScrollArea *scroll = nullptr;

protected:
  void showEvent(QShowEvent *event) override;
  void hideEvent(QHideEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  // Sizes the window to its figures, within what the screen has room for.
  void fitToScreen();
  void showColours(const Palette &colours);
  void refresh();
  void showPictureFigures();
  // The picture's visible pixels as they show on Back.
  std::vector<Rgb> seenPixels();
  // The picture's pixels as the preview draws them, before the background
  // shows through; empty while no picture is visible.
  const std::vector<Rgba> &visiblePixels();

  // Gone once the main window is being torn down.
  QPointer<PageFace> face_;
  std::array<QLabel *, 4> backSwatches_{}, pictureSwatches_{};
  std::array<QLabel *, 3> textSwatches_{};
  QWidget *pictureFigures_ = nullptr; // the picture rows, shown while a picture is
  Palette colours_{};
  qint64 pixelsKey_ = 0;
  std::vector<Rgba> pixels_;
  // The picture, and the backdrop it gives over Back that the words' figures
  // are read from: kept while the picture and Back hold.
  PictureBackdrop picture_{std::span<const Rgba>{}};
  ContrastBackdrop backdrop_{std::span<const Rgb>{}};
  qint64 backdropFrom_ = 0; // pixelsKey_ that picture_ and backdrop_ were made from
  std::optional<Rgb> backdropBack_;
};

// Where the Contrast window's frame goes: beside the main window's frame
// where the available area has room (right, then left), else below or above
// it, else with its top-left corner on that of `mayCover` (the part of the
// main window it may hide), else where it covers least of the main window;
// always wholly inside the available area, or at its top-left corner when
// larger, so its title bar stays reachable. All in the screen's logical pixels.
QPoint contrastWindowPlace(const QRect &available, const QRect &mainFrame, const QSize &frame,
                           const QRect &mayCover = {});

// The Contrast window's client size: what its figures want, within the room
// the screen leaves it. Where that is too low the figures scroll, and the
// window widens by the scroll bar where the room allows.
QSize contrastWindowSize(const QSize &wanted, const QSize &room, int scrollBar);

// The picture's pixels, straight alpha, row by row.
std::vector<Rgba> picturePixels(const QImage &picture);

// The lightest scrim over the picture as the preview shows it (see
// PageFace::shownPicture()) that lets every shown word of the page read at
// AA, whether the page has its scrim on or not.
ScrimFit fitPageScrim(const Page &page, const QImage &shown);

// The scrim as the preview lays it over the picture.
QColor scrimColour(const Scrim &scrim);

// The size of the open window once its figures change: never narrower than
// `now` (the window keeps its width), as high as the figures want, growing
// only within `room` (what the screen has right of and below its place).
QSize contrastWindowResize(const QSize &now, const QSize &wanted, const QSize &room, int scrollBar);

} // namespace tintwell
