// Tintwell's main window: a view of the page model.
//
// The page (colours, shown words, Send's mode, the picture) lives in a
// PageModel; the controls only send it edits, and showPage() derives every
// control from it after each one. Moving a slider runs ScrollBarChange,
// which sets the channel; typed keys pass EditKeyPress's filter; leaving a
// field runs EditExit, which commits the text through the model. Each
// change recalculates once: ColorChange paints the preview, TagOut writes
// the tag into EditHTML. The colour chooser and Paste colour set a slot's
// colour; Send copies the tag or the style block of the model's colours;
// Copy as (the context menu of the tag and of Send) copies today's CSS
// forms. Every user action is one step that Undo (Ctrl+Z) takes back.
#pragma once

#include "Colour.h"
#include "Page.h"
#include "WindowServices.h"

#include <QWidget>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>

class QAction;
class QColorDialog;
class QDialog;
class QFileDialog;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;
class QScrollBar;
class QTimer;
class QToolButton;
class QFrame;

namespace tintwell {
namespace pictures {
struct LoadResult;
}

class ImageBox;
class PageFace;
class PictureButton;
class PictureLoader;
class ScreenColourPortal;

} // namespace tintwell

class TMainForm : public QWidget {
  Q_OBJECT
public:
  // The window asks `desktop` for dialogs, the clipboard and the version
  // box; without one it runs Qt's own and has no version box.
  explicit TMainForm(std::unique_ptr<tintwell::WindowServices> desktop = nullptr,
                     QWidget *parent = nullptr);
  ~TMainForm() override;

  // Event handlers; each receives the control that raised the event.
  void BitBtnEXTClick(QObject *sender);
  void ButtonVerClick(QObject *sender);
  // May set key to 0, so that the field never receives it.
  void EditKeyPress(QObject *sender, char32_t &key);
  void EditExit(QObject *sender);
  void ScrollBarChange(QObject *sender);
  void ColorChange();
  void ButtonTXTClick(QObject *sender);
  void RadioClick(QObject *sender);
  void TagOut();
  void ButtonIMGClick(QObject *sender);
  void Button2Click(QObject *sender);
  void ColorPicButtonClick(QObject *sender);
  // The actions of the Copy as menu and the Paste colour actions, told apart
  // by the sender's name.
  void CopyAsClick(QObject *sender);
  void PasteColourClick(QObject *sender);
  // Paste page colours, in the tag field's and Send's menus: every colour the
  // clipboard's text gives, as one step.
  void PastePageColoursClick();

  // Shows the picture at path in the preview as Load Picture does with a chosen
  // file: the old picture goes, and one that cannot be shown gets the usual message.
  void openPicture(const QString &path);

  // The controls, by the names the window gives them.
  QGroupBox *HTMLGroup = nullptr;
  QFrame *Panel = nullptr;
  tintwell::ImageBox *Image = nullptr;
  QLabel *LabelT = nullptr, *LabelL = nullptr, *LabelV = nullptr, *LabelA = nullptr;
  QPushButton *Button2 = nullptr, *ButtonIMG = nullptr, *ButtonTXT = nullptr, *ButtonVer = nullptr;
  tintwell::PictureButton *BitBtnEXT = nullptr;
  QLineEdit *EditHTML = nullptr;
  QRadioButton *RadioButton1 = nullptr, *RadioButton2 = nullptr;
  // Slot order Back, Text, Link, VLink, ALink; R, G, B within a slot.
  std::array<QScrollBar *, 15> sliders{};
  std::array<QLineEdit *, 15> fields{};
  // Text, Link, VLink, ALink.
  std::array<QRadioButton *, 4> onButtons{};
  std::array<QRadioButton *, 4> offButtons{};
  std::array<QToolButton *, 5> pickButtons{};
  // "Copy as…": CSS, CSS custom properties, Hex list; a submenu of the
  // context menus of EditHTML and Button2.
  QMenu *CopyAsMenu = nullptr;
  QAction *PastePageColoursAction = nullptr;
  // "Paste colour" for each slot, in slot order: in the context menu of the
  // slot's pick button, and in the preview's for the word under the pointer
  // (the background for Back).
  std::array<QAction *, 5> pasteColourActions{};
  // The colour chooser and the picture chooser: built on first use (so they
  // cost nothing at start), then owned by the window for the rest of the run.
  QColorDialog &ColorDialog1();
  QFileDialog &OpenPictureDialog();
  // The version box while it is open.
  QDialog *Form1 = nullptr;

  tintwell::WindowServices &desktop() { return *desktop_; }

  // The page this window shows, and its history.
  tintwell::PageModel &model() { return model_; }
  const tintwell::PageModel &model() const { return model_; }

  // What other windows see of this one: the model, the shown picture and
  // the preview filter, never a control.
  tintwell::PageFace &face();
  const tintwell::PageFace &face() const;

  // Undo and Redo, named after the step they take back or do again
  // ("Undo Link colour"): in the preview's context menu, on Ctrl+Z, and on
  // Ctrl+Shift+Z and Ctrl+Y.
  QAction *UndoAction = nullptr;
  QAction *RedoAction = nullptr;

  // What the preview shows of each colour (panel, sample words, picture); an
  // empty function, the default, shows the colours themselves. Changes only
  // the display: colour values, sliders, fields and texts stay as they are.
  void setPreviewFilter(std::function<tintwell::Rgb(tintwell::Rgb)> filter);

  // True while a picture chosen with Load Picture or dropped on the preview is loading.
  bool isLoadingPicture() const;

signals:
  // A picture load has ended: the picture is shown (shown true) or its error was reported.
  void pictureLoadFinished(const QString &path, bool shown);

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;
  // Closing the main window, however it is closed, ends the program as Exit does.
  void closeEvent(QCloseEvent *event) override;

private:
  class Face;

  // Writes every control from the page; `what` (PageChange flags) says what
  // changed, and a control is written only where its content changes. Fields
  // and the tag are rewritten on a recalculation alone, so that a picture
  // arriving while a number is being typed leaves the typing alone.
  void showPage(tintwell::PageChanges what);
  void showPicture(tintwell::PictureId id);
  void showHistory();
  void dropUnheldPictures();
  // Undo or Redo from the keyboard in a field: a field holding typed text
  // undoes its own typing first, then the page's steps.
  void fieldHistory(QLineEdit &field, bool redo);
  // The preview's colours through the filter.
  void paintPreview();
  std::function<tintwell::Rgb(tintwell::Rgb)> previewFilter_;

  tintwell::PageModel model_;
  // The pictures the page and its history can show, decoded once.
  struct HeldPicture {
    QImage image;
    QSize fitted;
    QString fileName; // for Copy as CSS with a scrim
  };
  std::map<tintwell::PictureId, HeldPicture> pictures_;
  tintwell::PictureId lastPicture_ = tintwell::kNoPicture;
  tintwell::PictureId shownPicture_ = tintwell::kNoPicture;
  // Ends a run of wheel turns or arrow steps on one slider after a pause.
  QTimer *runEnd_ = nullptr;

  void applyLayout();
  void connectHandlers();
  void updateRadioTabStops();
  // Send, Load Picture, Text OFF/ON, Version and Exit.
  bool isMainButton(const QObject *object) const;
  // The preview panel and its four words.
  bool isPreview(const QObject *object) const;
  // The sample words in the order of kWordSlots.
  std::array<QLabel *, 4> sampleWords() const;
  // Puts the text on the clipboard; says so when the clipboard does not take it.
  void putOnClipboard(const QString &text);
  void showClipboardError();
  void connectMenus();
  void showPreviewMenu(QObject *watched, const QPoint &pos, const QPoint &globalPos);
  void removePicture();
  // Loads on the loader's thread; the picture appears once it is complete.
  void startLoading(const QString &path);
  void showLoaded(const QString &path, const tintwell::pictures::LoadResult &result);

  std::unique_ptr<tintwell::WindowServices> desktop_;
  // Destroyed before the controls, so that watchers lose the face first.
  std::unique_ptr<Face> face_;
  QColorDialog *colorDialog_ = nullptr;
  // On Wayland: the desktop portal that picks screen colours for the chooser.
  tintwell::ScreenColourPortal *screenColourPortal_ = nullptr;
  QFileDialog *pictureDialog_ = nullptr;
  tintwell::PictureLoader *loader_ = nullptr;
  // The folder of the last picture chosen; Load Picture's dialog opens there.
  QString pictureFolder_;
  QPoint imageCorner_;
};

namespace tintwell {

// The character a key press types, as a classic edit control's character
// event sees it: printable characters, Backspace (8), Enter (13), Escape
// (27) and Ctrl+letter control characters. Keys that type nothing (arrows,
// Delete, function keys, Alt combinations) give no character.
std::optional<char32_t> typedCharacter(int key, Qt::KeyboardModifiers modifiers,
                                       const QString &text);

// Names the chooser's "Pick Screen Color" button PickScreenColour. On Wayland,
// where a program cannot read the screen's pixels, the button asks `portal`
// for the colour instead; it shows only while the portal offers picking, and
// not at all without a portal.
void fitColourChooserToPlatform(QColorDialog &chooser, const QString &platform,
                                ScreenColourPortal *portal = nullptr);

// Undo or Redo from the keyboard: Ctrl+Z undoes; Ctrl+Shift+Z and Ctrl+Y
// redo. They are commands, not typed characters: a channel field never
// judges them as input.
enum class HistoryKey { Undo, Redo };
std::optional<HistoryKey> historyKey(int key, Qt::KeyboardModifiers modifiers);

// Alt or Super (Meta) held: the key is a menu accelerator or the desktop's,
// never typing. AltGr, on keyboards that report it as Ctrl+Alt, still types.
bool acceleratorKey(Qt::KeyboardModifiers modifiers, const QString &text);

} // namespace tintwell
