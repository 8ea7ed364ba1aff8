#include "Main.h"

#include "Bundled.h"
#include "Colour.h"
#include "ColourText.h"
#include "ContrastWindow.h"
#include "Fonts.h"
#include "MainLayout.h"
#include "Output.h"
#include "PageFace.h"
#include "PageText.h"
#include "Picture.h"
#include "PictureDialog.h"
#include "PictureLoader.h"
#include "ScreenColourPortal.h"
#include "Widgets.h"

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QCloseEvent>
#include <QColorDialog>
#include <QContextMenuEvent>
#include <QDir>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFocusEvent>
#include <QGroupBox>
#include <QHash>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <limits>

using namespace tintwell;
using tintwell::layout::Ink;
using tintwell::layout::Kind;

namespace tintwell {

namespace {

Qt::KeyboardModifiers commandModifiers(Qt::KeyboardModifiers modifiers) {
  return modifiers & ~(Qt::KeypadModifier | Qt::ShiftModifier | Qt::GroupSwitchModifier);
}

// AltGr reported as Ctrl+Alt (as some keyboard setups do) with the printable
// character it typed.
bool altGrCharacter(Qt::KeyboardModifiers mods, const QString &text) {
  return mods == (Qt::ControlModifier | Qt::AltModifier) && !text.isEmpty() && text.at(0).isPrint();
}

} // namespace

bool acceleratorKey(Qt::KeyboardModifiers modifiers, const QString &text) {
  const auto mods = commandModifiers(modifiers);
  return (mods & (Qt::AltModifier | Qt::MetaModifier)) && !altGrCharacter(mods, text);
}

std::optional<HistoryKey> historyKey(int key, Qt::KeyboardModifiers modifiers) {
  const QKeySequence pressed(
      QKeyCombination(modifiers & ~(Qt::KeypadModifier | Qt::GroupSwitchModifier), Qt::Key(key)));
  if (undoKeys().contains(pressed)) return HistoryKey::Undo;
  if (redoKeys().contains(pressed)) return HistoryKey::Redo;
  return std::nullopt;
}

std::optional<char32_t> typedCharacter(int key, Qt::KeyboardModifiers modifiers,
                                       const QString &text) {
  const auto mods = commandModifiers(modifiers);
  if (altGrCharacter(mods, text)) return static_cast<char32_t>(text.toUcs4().value(0));
  if (mods & (Qt::AltModifier | Qt::MetaModifier)) return std::nullopt;
  switch (key) {
  // Delete edits; X11 and Wayland send it with the text U+007F.
  case Qt::Key_Delete: return std::nullopt;
  case Qt::Key_Backspace: return 8;
  case Qt::Key_Return:
  case Qt::Key_Enter: return 13;
  case Qt::Key_Escape: return 27;
  case Qt::Key_Tab:
  case Qt::Key_Backtab: return std::nullopt;
  default: break;
  }
  if (mods & Qt::ControlModifier) {
    if (key >= Qt::Key_A && key <= Qt::Key_Z) return static_cast<char32_t>(key - Qt::Key_A + 1);
    switch (key) {
    case Qt::Key_BracketLeft: return 27;
    case Qt::Key_Backslash: return 28;
    case Qt::Key_BracketRight: return 29;
    default: return std::nullopt;
    }
  }
  if (text.isEmpty()) return std::nullopt;
  const QList<uint> ucs4 = text.toUcs4();
  if (ucs4.isEmpty()) return std::nullopt;
  return static_cast<char32_t>(ucs4.first());
}

namespace {

// The layout that holds `widget`, searched from `layout` down.
QBoxLayout *boxHolding(QLayout *layout, QWidget *widget) {
  if (!layout) return nullptr;
  if (layout->indexOf(widget) >= 0) return qobject_cast<QBoxLayout *>(layout);
  for (int i = 0; i < layout->count(); ++i) {
    if (QBoxLayout *box = boxHolding(layout->itemAt(i)->layout(), widget)) return box;
  }
  return nullptr;
}

// A "Pick Screen Color" button where Qt puts its own, under the basic colours,
// for a chooser that has none: Qt leaves it out where Qt itself sees no way to
// pick (which, on Wayland, is up to its own look at the portal).
QPushButton *addPickButton(QColorDialog &chooser, const QString &pickText) {
  const QString basicText = QColorDialog::tr("&Basic colors");
  for (QLabel *label : chooser.findChildren<QLabel *>()) {
    if (label->text() != basicText || !label->buddy()) continue;
    QBoxLayout *box = boxHolding(chooser.layout(), label->buddy());
    if (!box) return nullptr;
    auto *button = new QPushButton(pickText, &chooser);
    box->insertWidget(box->indexOf(label->buddy()) + 1, button);
    return button;
  }
  return nullptr;
}

} // namespace

void fitColourChooserToPlatform(QColorDialog &chooser, const QString &platform,
                                ScreenColourPortal *portal) {
  const QString pickText = QColorDialog::tr("&Pick Screen Color");
  QPushButton *picker = nullptr;
  for (QPushButton *b : chooser.findChildren<QPushButton *>()) {
    if (b->text() == pickText) picker = b;
  }
  // X11 and the rest: Qt's own picker, which reads the screen.
  if (!platform.startsWith(QLatin1String("wayland"))) {
    if (picker) picker->setObjectName(QStringLiteral("PickScreenColour"));
    return;
  }
  // A Wayland client cannot read the screen outside its own windows: Qt 6.4's
  // picker would only ever see black. Qt 6.5 and later ask the portal
  // themselves, but cut each channel down instead of rounding it and turn a
  // failed pick into black; so on every Qt version the portal client here
  // answers the button, and Qt's picker is never started.
  if (!picker && portal) picker = addPickButton(chooser, pickText);
  if (!picker) return;
  picker->setObjectName(QStringLiteral("PickScreenColour"));
  picker->hide();
  if (!portal) return;
  QObject::disconnect(picker, nullptr, &chooser, nullptr);

  picker->setVisible(portal->offer() == ScreenColourPortal::Offer::Offered);
  QObject::connect(portal, &ScreenColourPortal::offerKnown, picker, &QWidget::setVisible);
  QObject::connect(picker, &QPushButton::clicked, portal, [portal, picker] {
    // One pick at a time; the button comes back when the portal answers.
    picker->setEnabled(false);
    portal->pick();
  });
  QObject::connect(portal, &ScreenColourPortal::pickEnded, picker,
                   [&chooser, picker](const ScreenColourPortal::Result &result) {
                     picker->setEnabled(true);
                     // As a click on the screen: the chooser's colour, for OK to take.
                     // Cancelled or failed: the chooser stays as it was.
                     if (result.kind == ScreenColourPortal::Result::Kind::Picked)
                       chooser.setCurrentColor(result.colour);
                   });
  // Closed while the user still picks: the answer no longer has a place.
  QObject::connect(&chooser, &QDialog::finished, portal, [portal, picker] {
    portal->abandonPick();
    picker->setEnabled(true);
  });
}

} // namespace tintwell

namespace {

QColor inkColour(Ink ink) {
  switch (ink) {
  case Ink::White: return Qt::white;
  case Ink::Red: return QColor(255, 0, 0);
  case Ink::Green: return QColor(0, 128, 0);
  case Ink::Blue: return QColor(0, 0, 255);
  case Ink::Default: break;
  }
  return {};
}

QColor toQColor(ColourValue v) {
  const Rgb c = fromColourValue(v);
  return QColor(c.r, c.g, c.b);
}

const char *const kChannelWord[] = {"red", "green", "blue"};

// The files a drag onto the preview holds: the local files its addresses name,
// or nothing when it holds anything else (text, a web address).
QStringList draggedFiles(const QMimeData *mime) {
  if (!mime || !mime->hasUrls()) return {};
  QStringList files;
  for (const QUrl &url : mime->urls()) {
    if (!url.isLocalFile()) return {};
    files << url.toLocalFile();
  }
  return files;
}

// A drop is taken as a copy, whatever the source proposes: a move would have
// the file manager delete the file it dropped.
bool takeAsCopy(QDropEvent &event) {
  if (!(event.possibleActions() & Qt::CopyAction)) return false;
  event.setDropAction(Qt::CopyAction);
  event.accept();
  return true;
}

// Clipboard text as a message can show it: on one line, control characters
// made visible, and cut short.
QString shownText(const QString &text) {
  constexpr qsizetype kMost = 60;
  QString shown = text.simplified();
  for (QChar &c : shown)
    if (c.category() == QChar::Other_Control) c = QChar::ReplacementCharacter;
  if (shown.size() > kMost) {
    qsizetype cut = kMost;
    if (shown.at(cut - 1).isHighSurrogate()) --cut;
    shown = shown.left(cut) + QChar(0x2026);
  }
  return shown;
}

} // namespace

// The face the window shows other windows.
class TMainForm::Face : public PageFace {
public:
  explicit Face(TMainForm &form) : form_(form) {}

  PageModel &model() override { return form_.model_; }
  const PageModel &model() const override { return form_.model_; }

  QImage shownPicture() const override {
    return form_.Image->isVisibleTo(&form_) ? form_.Image->rated() : QImage();
  }

  void setPreviewFilter(std::function<Rgb(Rgb)> filter) override {
    form_.setPreviewFilter(std::move(filter));
  }

private:
  TMainForm &form_;
};

TMainForm::TMainForm(std::unique_ptr<WindowServices> desktop, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint),
      desktop_(desktop ? std::move(desktop) : std::make_unique<WindowServices>()),
      face_(std::make_unique<Face>(*this)) {
  applyLayout();
  connectHandlers();
  if (QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
    // Asked now, without waiting, so that the chooser knows once it opens.
    screenColourPortal_ = new ScreenColourPortal(QDBusConnection::sessionBus(), this);
    screenColourPortal_->checkOffer();
  }
}

TMainForm::~TMainForm() {
  // A load still running is given up (a metafile's helper killed) and its thread ended first.
  delete loader_;
  loader_ = nullptr;
  model_.setListener({});
}

PageFace &TMainForm::face() {
  return *face_;
}

const PageFace &TMainForm::face() const {
  return *face_;
}

void TMainForm::applyLayout() {
  setObjectName(QStringLiteral("MainForm"));
  setWindowTitle(QStringLiteral("Tintwell"));
  setFixedSize(layout::kClientWidth, layout::kClientHeight);
  setFont(windowFont(layout::kDefaultFontPx, false));
  QPalette black = palette();
  black.setColor(QPalette::Window, Qt::black);
  setPalette(black);
  setAutoFillBackground(true);

  auto *smallStyle = new SmallControlStyle(QApplication::style()->name());
  smallStyle->setParent(this);
  QHash<QString, QWidget *> byName;
  for (const layout::Row &r : layout::mainFormRows()) {
    QWidget *parent = r.parent.isEmpty() ? this : byName.value(r.parent);
    QWidget *w = nullptr;
    switch (r.kind) {
    case Kind::GroupBox: w = new QGroupBox(parent); break;
    case Kind::Panel: {
      auto *frame = new QFrame(parent);
      frame->setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
      frame->setAutoFillBackground(true);
      w = frame;
      break;
    }
    case Kind::Label: {
      auto *label = new QLabel(parent);
      // The sample words sit on the preview, in its colour.
      label->setAutoFillBackground(r.parent == layout::groups()[0].sample);
      label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
      w = label;
      break;
    }
    case Kind::Edit: {
      auto *edit = new QLineEdit(parent);
      edit->setMaxLength(std::numeric_limits<int>::max());
      w = edit;
      break;
    }
    case Kind::Button: {
      auto *b = new QPushButton(parent);
      b->setAutoDefault(false);
      b->setStyle(smallStyle);
      w = b;
      break;
    }
    case Kind::PictureButton: {
      auto *b = new PictureButton(parent);
      b->setAutoDefault(false);
      b->setGlyph(pictures::bundledPicture(QStringLiteral(":/tintwell/exit.png")));
      b->setIconSize({PictureButton::kGlyph, PictureButton::kGlyph});
      w = b;
      break;
    }
    case Kind::SpeedButton: {
      auto *b = new QToolButton(parent);
      b->setFocusPolicy(Qt::NoFocus);
      b->setAutoRaise(false);
      w = b;
      break;
    }
    case Kind::Radio: {
      auto *b = new QRadioButton(parent);
      b->setChecked(r.checked);
      b->setStyle(smallStyle);
      w = b;
      break;
    }
    case Kind::ScrollBar: {
      auto *s = new QScrollBar(Qt::Horizontal, parent);
      s->setRange(0, 255);
      s->setSingleStep(1);
      s->setPageStep(1);
      s->setFocusPolicy(Qt::NoFocus);
      s->setStyle(smallStyle);
      s->setValue(r.text.toInt());
      w = s;
      break;
    }
    case Kind::Image: {
      auto *image = new ImageBox(parent);
      // Without a picture the box sizes itself to nothing at its corner.
      image->setGeometry(r.geometry.left(), r.geometry.top(), 0, 0);
      w = image;
      break;
    }
    }
    w->setObjectName(r.name);
    if (r.kind != Kind::Image) w->setGeometry(r.geometry);
    if (r.fontPx > 0) w->setFont(windowFont(r.fontPx, r.bold));
    // The text comes after the font: a control given its text first measures it in the font it
    // inherits, which costs a font of its own at start-up.
    if (auto *box = qobject_cast<QGroupBox *>(w))
      box->setTitle(r.text);
    else if (auto *label = qobject_cast<QLabel *>(w))
      label->setText(r.text);
    else if (auto *edit = qobject_cast<QLineEdit *>(w))
      edit->setText(r.text);
    else if (auto *button = qobject_cast<QAbstractButton *>(w))
      button->setText(r.text);
    if (r.ink != Ink::Default) {
      QPalette pal = w->palette();
      const QColor c = inkColour(r.ink);
      pal.setColor(r.kind == Kind::PictureButton ? QPalette::ButtonText : QPalette::WindowText, c);
      w->setPalette(pal);
    }
    if (!r.tip.isEmpty()) w->setToolTip(r.tip);
    byName.insert(r.name, w);
  }

  const auto get = [&byName](const char *name) { return byName.value(QLatin1String(name)); };
  HTMLGroup = qobject_cast<QGroupBox *>(get("HTMLGroup"));
  // The preview and its sample words, named after the slots they show.
  const auto sample = [&byName](Slot s) {
    return byName.value(layout::groups()[static_cast<std::size_t>(s)].sample);
  };
  Panel = qobject_cast<QFrame *>(sample(Slot::Back));
  Image = qobject_cast<ImageBox *>(get("Image"));
  LabelT = qobject_cast<QLabel *>(sample(Slot::Text));
  LabelL = qobject_cast<QLabel *>(sample(Slot::Link));
  LabelV = qobject_cast<QLabel *>(sample(Slot::VLink));
  LabelA = qobject_cast<QLabel *>(sample(Slot::ALink));
  Button2 = qobject_cast<QPushButton *>(get("Button2"));
  ButtonIMG = qobject_cast<QPushButton *>(get("ButtonIMG"));
  ButtonTXT = qobject_cast<QPushButton *>(get("ButtonTXT"));
  ButtonVer = qobject_cast<QPushButton *>(get("ButtonVer"));
  BitBtnEXT = qobject_cast<PictureButton *>(get("BitBtnEXT"));
  EditHTML = qobject_cast<QLineEdit *>(get("EditHTML"));
  RadioButton1 = qobject_cast<QRadioButton *>(get("RadioButton1"));
  RadioButton2 = qobject_cast<QRadioButton *>(get("RadioButton2"));

  for (std::size_t s = 0; s < kSlots.size(); ++s) {
    const layout::GroupNames &names = layout::groups()[s];
    const QString slotWord = QString::fromUtf8(slotName(names.slot).data());
    for (std::size_t c = 0; c < 3; ++c) {
      sliders[s * 3 + c] = qobject_cast<QScrollBar *>(byName.value(names.sliders[c]));
      fields[s * 3 + c] = qobject_cast<QLineEdit *>(byName.value(names.fields[c]));
      const QString spoken = slotWord + ' ' + QLatin1String(kChannelWord[c]);
      sliders[s * 3 + c]->setAccessibleName(spoken);
      fields[s * 3 + c]->setAccessibleName(spoken);
    }
    pickButtons[s] = qobject_cast<QToolButton *>(byName.value(names.pickButton));
    pickButtons[s]->setAccessibleName(tr("Pick %1 colour").arg(slotWord));
    if (!names.on.isEmpty()) {
      onButtons[s - 1] = qobject_cast<QRadioButton *>(byName.value(names.on));
      offButtons[s - 1] = qobject_cast<QRadioButton *>(byName.value(names.off));
    }
  }

  // The tag field: read-only, reachable by the mouse only, in the tooltip colours.
  EditHTML->setReadOnly(true);
  EditHTML->setFocusPolicy(Qt::ClickFocus);
  QPalette tagPalette = EditHTML->palette();
  tagPalette.setColor(QPalette::Base, QApplication::palette().color(QPalette::ToolTipBase));
  tagPalette.setColor(QPalette::Text, QApplication::palette().color(QPalette::WindowText));
  EditHTML->setPalette(tagPalette);
  EditHTML->setCursorPosition(0);

  // A line edit keeps two pixels inside its frame and scrolls a text that,
  // with its cursor, does not fit between them: three digits of the 11-pixel
  // face would then be pushed against the left frame. The value keeps its
  // place two pixels inside the left frame (one pixel nearer, Qt 6.8's text
  // layout puts the ink on the frame at scale 1.25) and may use the room up
  // to the right frame.
  for (QLineEdit *f : fields) {
    f->setAttribute(Qt::WA_InputMethodEnabled, false);
    f->setTextMargins(0, 0, -4, 0);
  }
  Panel->setFocusPolicy(Qt::NoFocus);

  // The dialogs, owned by the window for the whole run.
  imageCorner_ = Image->pos();
  // Pictures dropped on the preview load like Load Picture.
  Panel->setAcceptDrops(true);

  // Keyboard focus order.
  QWidget *previous = nullptr;
  for (const QString &name : layout::tabOrder()) {
    QWidget *w = byName.value(name);
    if (previous) setTabOrder(previous, w);
    previous = w;
  }
  updateRadioTabStops();

  // Centred on the screen, with the focus in the first field and its text selected.
  if (const QScreen *screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());
  fields[0]->setFocus(Qt::TabFocusReason);
  fields[0]->selectAll();
}

void TMainForm::connectHandlers() {
  connect(BitBtnEXT, &QPushButton::clicked, this, [this] { BitBtnEXTClick(BitBtnEXT); });
  connect(ButtonVer, &QPushButton::clicked, this, [this] { ButtonVerClick(ButtonVer); });
  connect(ButtonTXT, &QPushButton::clicked, this, [this] { ButtonTXTClick(ButtonTXT); });
  connect(ButtonIMG, &QPushButton::clicked, this, [this] { ButtonIMGClick(ButtonIMG); });
  connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(Button2); });

  // A run of wheel turns or arrow steps on one slider is one step, ended by a
  // pause or by any other control; a drag is one step from press to release.
  runEnd_ = new QTimer(this);
  runEnd_->setSingleShot(true);
  runEnd_->setInterval(500);
  connect(runEnd_, &QTimer::timeout, this, [this] { model_.endRun(); });
  for (QScrollBar *s : sliders) {
    connect(s, &QScrollBar::valueChanged, this, [this, s] { ScrollBarChange(s); });
    connect(s, &QScrollBar::sliderPressed, this, [this] {
      runEnd_->stop();
      model_.endRun();
    });
    connect(s, &QScrollBar::sliderReleased, this, [this] { model_.endRun(); });
  }
  for (QLineEdit *f : fields)
    f->installEventFilter(this);
  for (QPushButton *b :
       {Button2, ButtonIMG, ButtonTXT, ButtonVer, static_cast<QPushButton *>(BitBtnEXT)})
    b->installEventFilter(this);
  for (std::size_t i = 0; i < onButtons.size(); ++i) {
    for (QRadioButton *b : {onButtons[i], offButtons[i]})
      connect(b, &QRadioButton::toggled, this, [this, b](bool checked) {
        updateRadioTabStops();
        if (checked) RadioClick(b);
      });
  }
  for (QRadioButton *b : {RadioButton1, RadioButton2})
    connect(b, &QRadioButton::toggled, this, [this, b](bool checked) {
      updateRadioTabStops();
      if (checked) model_.setMode(b == RadioButton1 ? SendMode::Html : SendMode::Style);
    });
  for (QToolButton *b : pickButtons)
    connect(b, &QToolButton::clicked, this, [this, b] { ColorPicButtonClick(b); });
  for (QWidget *w : {static_cast<QWidget *>(Panel), static_cast<QWidget *>(LabelT),
                     static_cast<QWidget *>(LabelL), static_cast<QWidget *>(LabelV),
                     static_cast<QWidget *>(LabelA)})
    w->installEventFilter(this);
  // The picture drawn anew (at another scale) reaches the face too; the
  // connection ends with the face.
  connect(Image, &ImageBox::pictureChanged, face_.get(),
          [this] { emit face_->changed(kPictureChanged); });

  // The Contrast window: F7 anywhere in the window (a function key types
  // nothing, so the channel fields never see it) and the preview's context
  // menu, also over its words and its picture.
  auto *contrast = new QAction(tr("Contrast\u2026"), this);
  contrast->setObjectName(QStringLiteral("ContrastAction"));
  contrast->setShortcut(QKeySequence(Qt::Key_F7));
  contrast->setShortcutContext(Qt::WindowShortcut);
  addAction(contrast);
  Panel->addAction(contrast);
  Panel->setContextMenuPolicy(Qt::ActionsContextMenu);
  const auto openContrast = [this] {
    // Where the screen has no room beside the window, it may cover the sliders:
    // the preview and the tag stay in view.
    QRect sliderArea;
    for (const QScrollBar *s : sliders)
      sliderArea |= QRect(s->parentWidget()->mapTo(this, QPoint()), s->parentWidget()->size());
    return ContrastWindow::open(*face_, *this, sliderArea);
  };
  connect(contrast, &QAction::triggered, this, openContrast);
  // Fix page from the preview: the Contrast window shows what it did.
  auto *fixPage = new QAction(tr("Fix page"), this);
  fixPage->setObjectName(QStringLiteral("FixPageAction"));
  Panel->addAction(fixPage);
  connect(fixPage, &QAction::triggered, this, [openContrast] { openContrast()->fixWholePage(); });

  const auto undo = [this] { model_.undo(); };
  const auto redo = [this] { model_.redo(); };
  const HistoryActions history = addHistoryActions(*this, undo, redo);
  UndoAction = history.undo;
  RedoAction = history.redo;

  loader_ = new PictureLoader(this);
  connect(loader_, &PictureLoader::loaded, this, &TMainForm::showLoaded);
  showBusyCursor(*loader_, *this);
  connectMenus();

  // From here on the controls show the page.
  model_.setListener([this](const Page &, PageChanges what) { showPage(what); });
  showPage(kColoursChanged | kWordsChanged | kModeChanged | kHistoryChanged);
}

void TMainForm::connectMenus() {
  CopyAsMenu = new QMenu(tr("Copy as\u2026"), this);
  CopyAsMenu->setObjectName(QStringLiteral("CopyAsMenu"));
  for (const auto &[name, text] :
       {std::pair{"CopyAsCss", tr("CSS")},
        std::pair{"CopyAsCustomProperties", tr("CSS custom properties")},
        std::pair{"CopyAsHexList", tr("Hex list")}, std::pair{"CopyAsCssOklch", tr("CSS (oklch)")},
        std::pair{"CopyAsDesignTokens", tr("Design tokens (JSON)")}}) {
    QAction *a = CopyAsMenu->addAction(text);
    a->setObjectName(QLatin1String(name));
    connect(a, &QAction::triggered, this, [this, a] { CopyAsClick(a); });
  }
  PastePageColoursAction = new QAction(tr("Paste page colours"), this);
  PastePageColoursAction->setObjectName(QStringLiteral("PastePageColours"));
  connect(PastePageColoursAction, &QAction::triggered, this, [this] { PastePageColoursClick(); });
  // The tag field keeps its own menu (Copy, Select All) and gains Copy as.
  EditHTML->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(EditHTML, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
    std::unique_ptr<QMenu> menu(EditHTML->createStandardContextMenu());
    menu->setObjectName(QStringLiteral("EditHTMLMenu"));
    menu->addSeparator();
    menu->addAction(PastePageColoursAction);
    menu->addMenu(CopyAsMenu);
    menu->exec(EditHTML->mapToGlobal(pos));
  });
  Button2->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(Button2, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("SendMenu"));
    menu.addMenu(CopyAsMenu);
    menu.addAction(PastePageColoursAction);
    menu.exec(Button2->mapToGlobal(pos));
  });

  for (std::size_t s = 0; s < kSlots.size(); ++s) {
    auto *a = new QAction(tr("Paste colour"), this);
    a->setObjectName(QStringLiteral("PasteColour") + QString::fromUtf8(slotName(kSlots[s]).data()));
    connect(a, &QAction::triggered, this, [this, a] { PasteColourClick(a); });
    pasteColourActions[s] = a;
    pickButtons[s]->addAction(a);
    pickButtons[s]->setContextMenuPolicy(Qt::ActionsContextMenu);
  }
}

void TMainForm::showPreviewMenu(QObject *watched, const QPoint &pos, const QPoint &globalPos) {
  // The word under the pointer, or the background; a shown picture is neither.
  QAction *paste = nullptr;
  const std::array<QLabel *, 4> words = sampleWords();
  for (std::size_t w = 0; w < words.size(); ++w)
    if (watched == words[w]) paste = pasteColourActions[static_cast<std::size_t>(kWordSlots[w])];
  if (watched == Panel && Panel->childAt(pos) != Image)
    paste = pasteColourActions[static_cast<std::size_t>(Slot::Back)];

  QMenu menu(this);
  menu.setObjectName(QStringLiteral("PreviewMenu"));
  menu.addActions(Panel->actions());
  if (paste) {
    menu.addSeparator();
    menu.addAction(paste);
  }
  menu.addSeparator();
  menu.addAction(UndoAction);
  menu.addAction(RedoAction);
  menu.exec(globalPos);
}

QColorDialog &TMainForm::ColorDialog1() {
  if (!colorDialog_) {
    colorDialog_ = new QColorDialog(this);
    colorDialog_->setObjectName(QStringLiteral("ColorDialog1"));
    colorDialog_->setOptions(QColorDialog::DontUseNativeDialog);
    fitColourChooserToPlatform(*colorDialog_, QGuiApplication::platformName(), screenColourPortal_);
    // It starts on black and from then on remembers the last colour chosen.
    colorDialog_->setCurrentColor(Qt::black);
  }
  return *colorDialog_;
}

QFileDialog &TMainForm::OpenPictureDialog() {
  if (!pictureDialog_) {
    pictureDialog_ = new PictureDialog(this);
    pictureDialog_->setObjectName(QStringLiteral("OpenPictureDialog"));
  }
  return *pictureDialog_;
}

std::array<QLabel *, 4> TMainForm::sampleWords() const {
  return {LabelT, LabelL, LabelV, LabelA};
}

bool TMainForm::isPreview(const QObject *object) const {
  return object == Panel || object == LabelT || object == LabelL || object == LabelV ||
         object == LabelA;
}

bool TMainForm::isMainButton(const QObject *object) const {
  return object == Button2 || object == ButtonIMG || object == ButtonTXT || object == ButtonVer ||
         object == BitBtnEXT;
}

void TMainForm::updateRadioTabStops() {
  std::vector<QRadioButton *> all{RadioButton1, RadioButton2};
  all.insert(all.end(), onButtons.begin(), onButtons.end());
  all.insert(all.end(), offButtons.begin(), offButtons.end());
  for (QRadioButton *b : all)
    b->setFocusPolicy(b->isChecked() ? Qt::StrongFocus : Qt::ClickFocus);
}

bool TMainForm::eventFilter(QObject *watched, QEvent *event) {
  switch (event->type()) {
  case QEvent::KeyPress: {
    auto *key = static_cast<QKeyEvent *>(event);
    if (isMainButton(watched)) {
      // Enter presses the focused button, as Space does.
      if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
          (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        if (!key->isAutoRepeat()) static_cast<QPushButton *>(watched)->click();
        return true;
      }
      return false;
    }
    // Undo and Redo are commands, not typed characters.
    if (const auto history = historyKey(key->key(), key->modifiers())) {
      if (auto *field = qobject_cast<QLineEdit *>(watched))
        fieldHistory(*field, *history == HistoryKey::Redo);
      else
        *history == HistoryKey::Redo ? model_.redo() : model_.undo();
      return true;
    }
    // Alt and Super combinations belong to menus and the desktop, never to a field.
    if (acceleratorKey(key->modifiers(), key->text())) return true;
    auto ch = typedCharacter(key->key(), key->modifiers(), key->text());
    if (!ch) return false;
    EditKeyPress(watched, *ch);
    return *ch == 0;
  }
  case QEvent::ShortcutOverride: {
    // In a field, Undo and Redo reach the field first (its own typing, then the page's steps).
    auto *key = static_cast<QKeyEvent *>(event);
    if (qobject_cast<QLineEdit *>(watched) && historyKey(key->key(), key->modifiers())) {
      key->accept();
      return true;
    }
    return false;
  }
  case QEvent::InputMethod: {
    // Text composed outside the key events (a dead key or a compose sequence
    // followed by a letter) is judged like typed text, character by character.
    if (std::find(fields.begin(), fields.end(), watched) == fields.end()) return false;
    const QString composed = static_cast<QInputMethodEvent *>(event)->commitString();
    for (const char32_t c : composed.toUcs4()) {
      char32_t ch = c;
      EditKeyPress(watched, ch);
      if (ch == 0) return true;
    }
    return false;
  }
  case QEvent::FocusOut: {
    // Only a move to another control of this window counts as leaving a
    // field; a dialog, a menu or another window taking the focus does not.
    const auto reason = static_cast<QFocusEvent *>(event)->reason();
    if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) EditExit(watched);
    return false;
  }
  case QEvent::ContextMenu:
    if (auto *field = qobject_cast<QLineEdit *>(watched)) {
      // The line edit's own menu, less the shortcut hints: in a field those
      // keys are typed characters and get the error box.
      QMenu *menu = field->createStandardContextMenu();
      for (QAction *action : menu->actions())
        action->setText(action->text().section(QLatin1Char('\t'), 0, 0));
      menu->setAttribute(Qt::WA_DeleteOnClose);
      menu->setObjectName(QStringLiteral("FieldMenu"));
      // Then what the slot's pick button offers the mouse, for the keyboard
      // too: the pick buttons and sliders are not tab stops.
      const auto slot = static_cast<std::size_t>(std::find(fields.begin(), fields.end(), field) -
                                                 fields.begin()) /
                        3;
      if (slot < pickButtons.size()) {
        menu->addSeparator();
        QToolButton *pick = pickButtons[slot];
        const QString slotWord = QString::fromUtf8(slotName(kSlots[slot]).data());
        QAction *choose = menu->addAction(tr("Choose %1 colour\u2026").arg(slotWord));
        choose->setObjectName(QStringLiteral("Choose") + slotWord);
        connect(choose, &QAction::triggered, this, [this, pick] { ColorPicButtonClick(pick); });
        menu->addAction(pasteColourActions[slot]);
      }
      menu->popup(static_cast<QContextMenuEvent *>(event)->globalPos());
      return true;
    }
    if (isPreview(watched)) {
      auto *menuEvent = static_cast<QContextMenuEvent *>(event);
      showPreviewMenu(watched, menuEvent->pos(), menuEvent->globalPos());
      return true;
    }
    return false;
  case QEvent::DragEnter:
  case QEvent::DragMove:
    if (watched == Panel) {
      // Several files are taken too, so that the drop can say why it shows none.
      auto *drag = static_cast<QDropEvent *>(event);
      if (draggedFiles(drag->mimeData()).isEmpty() || !takeAsCopy(*drag)) drag->ignore();
      return true;
    }
    return false;
  case QEvent::Drop:
    if (watched == Panel) {
      auto *drop = static_cast<QDropEvent *>(event);
      const QStringList files = draggedFiles(drop->mimeData());
      if (files.size() == 1 && takeAsCopy(*drop)) {
        openPicture(files.first());
      } else if (files.size() > 1) {
        // Which one was meant is not for the window to guess: the preview
        // keeps what it shows, and the message comes once the drag has ended
        // (a box held open inside the drop would hold up the file manager).
        drop->ignore();
        QTimer::singleShot(0, this, [this, count = files.size()] {
          desktop_->showError(this, tr("Load Picture"),
                              tr("The preview shows one picture at a time, and %1 files were "
                                 "dropped.\nDrop just one of them; the preview stays as it is.")
                                  .arg(count));
        });
      }
      return true;
    }
    return false;
  case QEvent::MouseButtonDblClick:
    // Panel and its words pick a colour; a field selects as any line edit does,
    // and a button takes the second click of a quick pair as a click.
    if (isPreview(watched) && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
      ColorPicButtonClick(watched);
      return true;
    }
    return false;
  default: return false;
  }
}

// --- handlers -------------------------------------------------------------------

void TMainForm::BitBtnEXTClick(QObject *) {
  loader_->cancel();
  QCoreApplication::quit();
}

void TMainForm::closeEvent(QCloseEvent *event) {
  // The Contrast window and any other window of this one go with it.
  for (QWidget *w : findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
    if (w->isWindow()) w->close();
  loader_->cancel();
  QCoreApplication::quit();
  QWidget::closeEvent(event);
}

void TMainForm::ButtonVerClick(QObject *) {
  desktop_->runVersionBox(this, Form1);
}

void TMainForm::EditKeyPress(QObject *, char32_t &key) {
  switch (filterKey(key)) {
  case KeyVerdict::Pass: return;
  case KeyVerdict::MoveOn:
    key = 0;
    focusNextChild();
    return;
  case KeyVerdict::Reject:
    key = 0;
    desktop_->showError(this, QString::fromUtf8(kKeyErrorCaption.data(), kKeyErrorCaption.size()),
                        QString::fromUtf8(kKeyErrorText.data(), kKeyErrorText.size()));
    return;
  }
}

void TMainForm::EditExit(QObject *sender) {
  auto *field = qobject_cast<QLineEdit *>(sender);
  if (!field) return;
  const auto index =
      static_cast<std::size_t>(std::find(fields.begin(), fields.end(), field) - fields.begin());
  if (index >= fields.size()) return;

  // The field shows what the commit made of its text, or the channel's value again.
  const QString typed = field->text();
  if (!model_.commitField(index, typed.toStdString())) {
    desktop_->showError(this, tr("Not a Number"),
                        tr("\"%1\" needs a whole number from 0 to 255.\n"
                           "The field has been set back to %2.")
                            .arg(field->accessibleName(), field->text()));
  }
}

void TMainForm::ScrollBarChange(QObject *sender) {
  const auto index =
      static_cast<std::size_t>(std::find(sliders.begin(), sliders.end(), sender) - sliders.begin());
  if (index >= sliders.size()) return;
  QScrollBar *slider = sliders[index];
  if (!slider->isSliderDown()) runEnd_->start();
  model_.setChannel(index, static_cast<std::uint8_t>(slider->value()), sliderRun(index));
}

void TMainForm::showPage(PageChanges what) {
  const Page &page = model_.page();
  for (std::size_t i = 0; i < kChannelCount; ++i) {
    if (sliders[i]->value() == page.colours.channel(i)) continue;
    const QSignalBlocker quiet(sliders[i]);
    sliders[i]->setValue(page.colours.channel(i));
  }
  if (what & kRecalculated) {
    // Every field, so that text typed but not committed gives way to the value.
    for (std::size_t i = 0; i < kChannelCount; ++i) {
      const QString value = QString::number(page.colours.channel(i));
      if (fields[i]->text() != value || fields[i]->isModified()) fields[i]->setText(value);
    }
    ColorChange();
    TagOut();
  } else if (what & kColoursChanged) {
    ColorChange();
  }

  for (std::size_t w = 0; w < kWordSlots.size(); ++w) {
    const bool shown = page.wordShown[w];
    QRadioButton *checked = shown ? onButtons[w] : offButtons[w];
    if (!checked->isChecked()) {
      const QSignalBlocker quietOn(onButtons[w]), quietOff(offButtons[w]);
      checked->setChecked(true);
    }
  }
  if (what & kWordsChanged) RadioClick(nullptr);
  const QString caption = QString::fromLatin1(wordsButtonCaption(page).data());
  if (ButtonTXT->text() != caption) ButtonTXT->setText(caption);

  QRadioButton *mode = page.mode == SendMode::Html ? RadioButton1 : RadioButton2;
  if (!mode->isChecked()) {
    const QSignalBlocker quiet1(RadioButton1), quiet2(RadioButton2);
    mode->setChecked(true);
  }
  updateRadioTabStops();

  if (page.picture != shownPicture_) showPicture(page.picture);
  if (what & (kColoursChanged | kWordsChanged | kPictureChanged)) {
    // The page's scrim over the picture, where it has one on.
    const ScrimFit fit = page.scrim ? fitPageScrim(page, face_->shownPicture()) : ScrimFit{};
    Image->setOverlay(fit.scrim && fit.scrim->hundredths > 0 ? scrimColour(*fit.scrim) : QColor());
  }
  if (what & kHistoryChanged) showHistory();
  if (what & kStepsDropped) dropUnheldPictures();
  emit face_->changed(what);
}

void TMainForm::showHistory() {
  const auto named = [](const QString &verb, std::string_view step) {
    return step.empty() ? verb
                        : verb + QLatin1Char(' ') +
                              QString::fromUtf8(step.data(), static_cast<qsizetype>(step.size()));
  };
  UndoAction->setText(named(tr("Undo"), model_.undoName()));
  UndoAction->setEnabled(model_.canUndo());
  RedoAction->setText(named(tr("Redo"), model_.redoName()));
  RedoAction->setEnabled(model_.canRedo());
}

void TMainForm::dropUnheldPictures() {
  // A picture that no step can bring back is let go.
  const std::vector<PictureId> held = model_.heldPictures();
  std::erase_if(pictures_, [&held](const auto &entry) {
    return std::find(held.begin(), held.end(), entry.first) == held.end();
  });
}

void TMainForm::fieldHistory(QLineEdit &field, bool redo) {
  if (field.isModified() && (redo ? field.isRedoAvailable() : field.isUndoAvailable())) {
    redo ? field.redo() : field.undo();
    return;
  }
  redo ? model_.redo() : model_.undo();
}

void TMainForm::ColorChange() {
  paintPreview();
}

void TMainForm::paintPreview() {
  const Palette &p = model_.page().colours;
  const auto shown = [this](Rgb c) {
    const Rgb seen = previewFilter_ ? previewFilter_(c) : c;
    return toQColor(toColourValue(seen));
  };
  const auto paint = [](QWidget *w, QPalette::ColorRole role, const QColor &colour) {
    if (w->palette().color(role) == colour) return;
    QPalette pal = w->palette();
    pal.setColor(role, colour);
    w->setPalette(pal);
  };
  paint(Panel, QPalette::Window, shown(p[Slot::Back]));
  const std::array<QLabel *, 4> words = sampleWords();
  for (std::size_t i = 0; i < words.size(); ++i)
    paint(words[i], QPalette::WindowText, shown(p[kWordSlots[i]]));
}

void TMainForm::setPreviewFilter(std::function<Rgb(Rgb)> filter) {
  previewFilter_ = std::move(filter);
  Image->setPixelFilter(previewFilter_);
  paintPreview();
}

void TMainForm::TagOut() {
  const QString tag = model_.recalculated() ? QString::fromLatin1(bodyTag(model_.page().colours))
                                            : QString::fromLatin1(layout::kSampleTag);
  if (EditHTML->text() != tag) EditHTML->setText(tag);
  EditHTML->setCursorPosition(0);
}

void TMainForm::RadioClick(QObject *sender) {
  // Sent by the ON or OFF button that became checked: its word follows it.
  for (std::size_t w = 0; w < onButtons.size(); ++w) {
    if (sender == onButtons[w] || sender == offButtons[w]) {
      model_.setWordShown(w, sender == onButtons[w]);
      return;
    }
  }
  // From the page: every word as its ON button says.
  const std::array<QLabel *, 4> words = sampleWords();
  for (std::size_t w = 0; w < words.size(); ++w)
    words[w]->setVisible(onButtons[w]->isChecked());
}

void TMainForm::ButtonTXTClick(QObject *) {
  model_.toggleWords();
}

void TMainForm::ButtonIMGClick(QObject *) {
  // A load still running from before is given up with the picture it would have shown.
  loader_->cancel();
  removePicture();
  QFileDialog &dialog = OpenPictureDialog();
  dialog.setWindowTitle(QStringLiteral("Image File"));
  dialog.setDirectory(!pictureFolder_.isEmpty() && QDir(pictureFolder_).exists()
                          ? pictureFolder_
                          : QDir::currentPath());
  if (const auto path = desktop_->runPictureDialog(dialog))
    startLoading(*path);
  else
    model_.endRun(); // the picture stays removed, one step that Undo brings back
}

void TMainForm::openPicture(const QString &path) {
  removePicture();
  startLoading(path);
}

void TMainForm::removePicture() {
  // The first part of the step Load Picture makes; the loaded picture completes it.
  model_.setPicture(kNoPicture, kLoadPictureRun);
}

void TMainForm::showPicture(PictureId id) {
  shownPicture_ = id;
  const auto held = pictures_.find(id);
  if (held == pictures_.end()) {
    // Without a picture the box sizes itself to nothing at its corner.
    Image->clearPicture();
    Image->setGeometry(QRect(imageCorner_, QSize(0, 0)));
    return;
  }
  // The fitted size, hanging from the box's corner; a picture that fits
  // to nothing in one direction vanishes.
  Image->setPicture(held->second.image);
  Image->setGeometry(QRect(imageCorner_, held->second.fitted));
  Image->show();
}

bool TMainForm::isLoadingPicture() const {
  return loader_->isBusy();
}

void TMainForm::startLoading(const QString &path) {
  pictureFolder_ = QFileInfo(path).absolutePath();
  loader_->load(path, devicePixelRatioF());
}

void TMainForm::showLoaded(const QString &path, const pictures::LoadResult &result) {
  if (!result.picture) {
    model_.endRun();
    desktop_->showError(this, tr("Load Picture"),
                        tr("The picture \"%1\" cannot be shown.\n%2")
                            .arg(QFileInfo(path).fileName(), result.error));
    emit pictureLoadFinished(path, false);
    return;
  }
  const PictureId id = ++lastPicture_;
  pictures_[id] = {result.picture->image, result.picture->fitted, QFileInfo(path).fileName()};
  model_.setPicture(id, kLoadPictureRun);
  model_.endRun();
  emit pictureLoadFinished(path, true);
}

void TMainForm::Button2Click(QObject *) {
  if (model_.page().mode == SendMode::Html) {
    // The tag field's own copy command, on the tag it shows.
    desktop_->copyFromEdit(*EditHTML);
    if (desktop_->clipboardText() != EditHTML->text()) showClipboardError();
  } else {
    putOnClipboard(QString::fromLatin1(sendText(model_.page())));
  }
}

void TMainForm::showClipboardError() {
  desktop_->showError(this, tr("Clipboard Error"),
                      tr("The text could not be put on the clipboard.\n"
                         "Another program may be holding it; please try Send again."));
}

void TMainForm::putOnClipboard(const QString &text) {
  desktop_->setClipboardText(text);
  if (desktop_->clipboardText() != text) showClipboardError();
}

void TMainForm::CopyAsClick(QObject *sender) {
  const QString name = sender ? sender->objectName() : QString();
  const Palette &p = model_.page().colours;
  if (name == QLatin1String("CopyAsCss")) {
    // With the page's scrim on: the picture under it in the body rule.
    const Page &page = model_.page();
    const ScrimFit fit = page.scrim ? fitPageScrim(page, face_->shownPicture()) : ScrimFit{};
    const auto held = pictures_.find(page.picture);
    putOnClipboard(QString::fromLatin1(
        fit.scrim && fit.scrim->hundredths > 0 && held != pictures_.end()
            ? cssRulesWith(p, scrimBackground(fit.scrim->colour, fit.scrim->hundredths,
                                              held->second.fileName.toStdU32String()))
            : cssRules(p)));
  } else if (name == QLatin1String("CopyAsCustomProperties"))
    putOnClipboard(QString::fromLatin1(cssCustomProperties(p)));
  else if (name == QLatin1String("CopyAsHexList"))
    putOnClipboard(QString::fromLatin1(hexList(p)));
  else if (name == QLatin1String("CopyAsCssOklch"))
    putOnClipboard(QString::fromLatin1(cssOklchProperties(p)));
  else if (name == QLatin1String("CopyAsDesignTokens"))
    putOnClipboard(QString::fromLatin1(designTokens(p)));
}

void TMainForm::PasteColourClick(QObject *sender) {
  const auto it = std::find(pasteColourActions.begin(), pasteColourActions.end(), sender);
  if (it == pasteColourActions.end()) return;
  const Slot slot = kSlots[static_cast<std::size_t>(it - pasteColourActions.begin())];

  const QString text = desktop_->clipboardText();
  const ColourReading read = readColour(text.toStdString());
  const QString held = text.trimmed().isEmpty()
                           ? tr("It holds no text.")
                           : tr("It holds \u201c%1\u201d.").arg(shownText(text));
  if (!read.colour) {
    const QString why = read.refusal == ColourRefusal::CurrentColour
                            ? tr("\ncurrentcolor is the colour of the element it is used on.")
                        : read.refusal == ColourRefusal::SystemColour
                            ? tr("\nA system colour is whatever the reader's system makes it.")
                        : read.refusal == ColourRefusal::NeedsDocument
                            ? tr("\nIt needs a page around it to become a colour.")
                            : QString();
    desktop_->showError(this, tr("Paste Colour"),
                        tr("The clipboard does not hold a colour.\n%1%2\n\nPaste colour takes %3.")
                            .arg(held, why,
                                 QString::fromLatin1(kColourForms.data(),
                                                     static_cast<qsizetype>(kColourForms.size()))));
    return;
  }
  const ReadColour &c = *read.colour;
  const QString alpha = QString::number(c.alpha, 'g', 3);
  if (c.alpha < 1 && slot == Slot::Back) {
    desktop_->showError(this, tr("Paste Colour"),
                        tr("Back cannot be see-through.\n%1 Its alpha is %2.\n\nPaste an "
                           "opaque colour for Back.")
                            .arg(held, alpha));
    return;
  }
  QStringList notes;
  const QString found = shownText(text);
  if (c.mapped)
    notes << tr("%1 is outside the sRGB gamut; mapped to #%2.")
                 .arg(found, QString::fromLatin1(webColour(c.rgb)));
  Rgb colour = c.rgb;
  if (c.alpha < 1) {
    const Rgb back = model_.page().colours[Slot::Back];
    colour = shownOver(c, back);
    notes << tr("%1 has alpha %2: laid over Back (#%3) as a browser shows it, #%4.")
                 .arg(found, alpha, QString::fromLatin1(webColour(back)),
                      QString::fromLatin1(webColour(colour)));
  }
  model_.setColour(slot, colour);
  if (!notes.isEmpty()) desktop_->showNotice(this, tr("Paste Colour"), notes.join(u'\n'));
}

void TMainForm::PastePageColoursClick() {
  const QString text = desktop_->clipboardText();
  Page next = model_.page();
  const PageColoursRead read = readPageColours(text.toStdString(), next.colours[Slot::Back]);
  if (read.empty()) {
    const QString held = text.trimmed().isEmpty()
                             ? tr("It holds no text.")
                             : tr("It holds \u201c%1\u201d.").arg(shownText(text));
    desktop_->showError(this, tr("Paste Page Colours"),
                        tr("The clipboard holds no page colours.\n%1\n\nPaste page colours "
                           "reads a BODY tag, a style sheet that colours body and a:link, "
                           "a:visited and a:active, and every text Send and Copy as give.")
                            .arg(held));
    return;
  }
  QStringList found, kept, notes;
  for (std::size_t i = 0; i < kSlots.size(); ++i) {
    const QString name = QString::fromUtf8(slotName(kSlots[i]).data());
    if (!read.colours[i]) {
      kept << name;
      continue;
    }
    next.colours[kSlots[i]] = *read.colours[i];
    found << name;
    if (read.mapped[i])
      notes << tr("%1 was outside the sRGB gamut; mapped to #%2.")
                   .arg(name, QString::fromLatin1(webColour(*read.colours[i])));
    if (read.blended[i])
      notes << tr("%1 had alpha: laid over Back as a browser shows it.").arg(name);
  }
  model_.change(next, "Paste page colours");
  QString what =
      tr("Found %1 in %2.")
          .arg(found.join(QStringLiteral(", ")),
               QString::fromLatin1(read.form.data(), static_cast<qsizetype>(read.form.size())));
  if (!kept.isEmpty())
    what += u'\n' + tr("Not found, so unchanged: %1.").arg(kept.join(QStringLiteral(", ")));
  if (!notes.isEmpty()) what += u'\n' + notes.join(u'\n');
  desktop_->showNotice(this, tr("Paste Page Colours"), what);
}

void TMainForm::ColorPicButtonClick(QObject *sender) {
  QColorDialog &chooser = ColorDialog1();
  const QColor before = chooser.currentColor();
  std::array<QColor, 16> custom;
  for (int i = 0; i < 16; ++i)
    custom[i] = QColorDialog::customColor(i);

  if (!desktop_->runColourDialog(chooser)) {
    // Cancel: nothing changes, not even the chooser's own colours.
    chooser.setCurrentColor(before);
    for (int i = 0; i < 16; ++i)
      QColorDialog::setCustomColor(i, custom[i]);
    return;
  }
  const QColor chosen = chooser.currentColor();
  const Rgb c = fromColourValue(toColourValue({static_cast<std::uint8_t>(chosen.red()),
                                               static_cast<std::uint8_t>(chosen.green()),
                                               static_cast<std::uint8_t>(chosen.blue())}));

  // The slot's pick button, or where the preview shows the slot's colour.
  const QString name = sender ? sender->objectName() : QString();
  for (const layout::GroupNames &g : layout::groups()) {
    if (name == g.pickButton || name == g.sample) {
      model_.setColour(g.slot, c);
      return;
    }
  }
}
