#include "piano_window/window1.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QTimer>

#include <cmath>

#include "keyboard/keyboard.h"
#include "platform/key_state.h"
#include "platform/services.h"
#include "sound/note_player.h"
#include "widgets/canvas.h"
#include "widgets/listbox.h"

namespace {

QPointer<Window1>& theWindow() {
  static QPointer<Window1> window;
  return window;
}

void setPixelSize(QWidget* widget, int pixels) {
  QFont font = widget->font();
  font.setPixelSize(pixels);
  widget->setFont(font);
}

void setTextColor(QWidget* widget, Qt::GlobalColor color) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::WindowText, color);
  palette.setColor(QPalette::ButtonText, color);
  widget->setPalette(palette);
}

// The two lists share these design values beyond those every Listbox has (scroll bars,
// one selected row, no sorting); the rest is each list's own.
void applyListDesign(widgets::Listbox* list) {
  list->header()->setSectionResizeMode(QHeaderView::Fixed);
  list->header()->setSectionsMovable(false);
}

const char* const kCategories[] = {
    "Pianos ",      "Chromatic Percussion ", "Organ ",         "Guitar ",
    "Bass ",        "Strings ",              "Ensemble ",      "Brass ",
    "Reed ",        "Pipe ",                 "Synth Lead ",    "Synth Pad ",
    "Synth Effects ", "Ethnic ",             "Percussive ",    "Sound Effects ",
};

}  // namespace

Window1* Window1::instance() {
  QPointer<Window1>& window = theWindow();
  if (!window) window = new Window1;
  return window;
}

Window1Hooks& Window1::hooks() {
  static Window1Hooks installed;
  return installed;
}

Window1::Window1() {
  Layout();
  CreateControls();
  AddMenuHandlers();

  // Every control exists before any Open runs: the instrument list's Open selects a row,
  // which reaches the category list and the note player.
  Keyboard1->Open();
  listbox2_Open();
  review_link_Open();
  Open();
}

// The key state outlives the window: it must not call into a window that is gone.
Window1::~Window1() {
  platform::services().keyState->followKeyboardOf(0, {});
  Deactivate();
}

void Window1::Layout() {
  QMenuBar* bar = hooks().menuBar ? hooks().menuBar() : nullptr;
  if (bar) setMenuBar(bar);
  setWindowTitle(QStringLiteral("Marivel 2"));

  content_ = new QWidget(this);
  setCentralWidget(content_);

  // Only the width can change. On Linux the menu bar sits in the window, above the 400
  // pixels of content that the controls' positions refer to.
  const int barHeight = bar && !bar->isNativeMenuBar() ? bar->sizeHint().height() : 0;
  setFixedHeight(kHeight + barHeight);
  setMinimumWidth(kMinWidth);
  setMaximumWidth(kMaxWidth);
  resize(kDesignWidth, kHeight + barHeight);
}

void Window1::CreateControls() {
  listbox2 = new widgets::Listbox(content_);
  listbox2->setObjectName("listbox2");
  setPixelSize(listbox2, 20);
  listbox2->setGeometry(345, 201, 350, 185);
  listbox2->setColumnCount(2);
  listbox2->setColumnWidth(0, 300);
  listbox2->setColumnHidden(1, true);
  listbox2->setHeaderHidden(true);
  applyListDesign(listbox2);
  listbox2->Change = [this] { listbox2_Change(); };

  listbox1 = new widgets::Listbox(content_);
  listbox1->setObjectName("listbox1");
  setPixelSize(listbox1, 14);
  listbox1->setGeometry(103, 201, 230, 185);
  listbox1->setColumnCount(1);
  listbox1->setHeaderLabels({QStringLiteral("Instrument Category")});
  for (const char* category : kCategories) listbox1->AddRow(QString::fromUtf8(category));
  applyListDesign(listbox1);
  listbox1->Change = [this] { listbox1_Change(); };

  NotePlayer1 = platform::services().notePlayer;
  NotePlayer1->setInstrument(1);

  Timer1 = new QTimer(this);
  Timer1->setObjectName("Timer1");
  Timer1->setInterval(5);
  Timer1->setTimerType(Qt::PreciseTimer);
  connect(Timer1, &QTimer::timeout, this, &Window1::Timer1_Action);

  Keyboard1 = new Keyboard(content_);
  Keyboard1->setObjectName("Keyboard1");
  Keyboard1->setGeometry(0, 0, 1040, 140);
  // The note must sound before the key's mouse handler returns.
  connect(Keyboard1, &Keyboard::ModifyNote, this, &Window1::ModifyNote, Qt::DirectConnection);

  MappingChoice = new widgets::Canvas(content_);
  MappingChoice->setObjectName("MappingChoice");
  MappingChoice->setGeometry(0, 139, 1040, 50);
  MappingChoice->Paint = [this] { MappingChoice_Paint(); };
  MappingChoice->MouseDown = [this](int x, int y) { return MappingChoice_MouseDown(x, y); };
  MappingChoice->MouseExit = [this] { MappingChoice_MouseExit(); };
  MappingChoice->MouseMove = [this](int x, int y) { MappingChoice_MouseMove(x, y); };

  // Typing plays notes: no button may take the space bar, so none takes focus.
  SustainPedal = new QPushButton(QStringLiteral("Sustain Pedal (Spacebar)"), content_);
  SustainPedal->setObjectName("SustainPedal");
  SustainPedal->setGeometry(707, 201, 230, 41);
  SustainPedal->setCheckable(true);
  SustainPedal->setFocusPolicy(Qt::NoFocus);
  setTextColor(SustainPedal, Qt::black);
  connect(SustainPedal, &QPushButton::clicked, this, &Window1::SustainPedal_Action);

  volume = new QSlider(Qt::Horizontal, content_);
  volume->setObjectName("volume");
  volume->setGeometry(707, 298, 230, 23);
  volume->setRange(1, 127);
  volume->setValue(127);
  volume->setSingleStep(1);
  volume->setPageStep(20);
  volume->setTracking(false);  // the velocity changes when the thumb is let go
  volume->setTickPosition(QSlider::NoTicks);
  volume->setFocusPolicy(Qt::NoFocus);

  vol_label = new QLabel(QStringLiteral("Volume"), content_);
  vol_label->setObjectName("vol_label");
  vol_label->setGeometry(707, 266, 230, 20);
  vol_label->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
  setTextColor(vol_label, Qt::black);

  HelpButton = new QPushButton(QStringLiteral("?"), content_);
  HelpButton->setObjectName("HelpButton");
  HelpButton->setGeometry(900, 364, 37, 22);
  HelpButton->setFocusPolicy(Qt::NoFocus);
  setTextColor(HelpButton, Qt::black);
  connect(HelpButton, &QPushButton::clicked, this, &Window1::HelpButton_Action);

  review_link = new QLabel(QStringLiteral("Like Marivel? Write a review on the Mac App Store!"), content_);
  review_link->setObjectName("review_link");
  review_link->setGeometry(707, 324, 230, 33);
  review_link->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  review_link->setWordWrap(true);
  QFont linkFont = review_link->font();
  linkFont.setBold(true);
  linkFont.setUnderline(true);
  review_link->setFont(linkFont);
  setTextColor(review_link, Qt::blue);
  review_link->setVisible(false);
  review_link->installEventFilter(this);
}

void Window1::AddMenuHandlers() {
  if (!menuWidget()) return;
  if (auto* about = menuWidget()->findChild<QAction*>(QStringLiteral("AboutItem"))) {
    connect(about, &QAction::triggered, this, &Window1::AboutItem_Action);
  }
}

void Window1::Open() {
  listbox1->setSortingEnabled(false);
  listbox2->setSortingEnabled(false);
  listbox1->setListIndex(0);
  MapKeys();
  Timer1->setSingleShot(false);
  // A window that opens without becoming active gets no Deactivate, so the poll waits for
  // the activation here too.
  followKeyboard();
}

// The key state is the whole X server's: a poll running while another program has the
// keyboard would play (and read) what is typed there. The display server takes the keyboard
// away some 100 ms before Qt says the window is inactive, and may give it back without Qt
// ever saying so: the poll follows both.
void Window1::followKeyboard() {
  if (isActiveWindow() && platform::services().keyState->HasKeyboard()) Activate();
  else Deactivate();
}

void Window1::Activate() {
  // A key going down or up runs a tick at once rather than at the next one: a note waits
  // for the X server's word, not for the timer. The timer's ticks stay, for the pedal
  // button and for where no such word comes.
  platform::services().keyState->setKeyEventHandler([this] { Timer1_Action(); });
  Timer1->start();
}

void Window1::Deactivate() {
  Timer1->stop();
  platform::services().keyState->setKeyEventHandler({});
  // A key let go in another window sends no word here: without this its note would sound
  // until the window is active again.
  letGoOfKeys();
}

void Window1::Resized() {
  const int W = width();
  PaintMappingChoice();
  listbox2->move(static_cast<int>(W / 2.0 - listbox2->width() / 2.0), listbox2->y());
  listbox1->move(listbox2->x() - 20 - listbox1->width(), listbox1->y());
  SustainPedal->move(listbox2->x() + listbox2->width() + 20, SustainPedal->y());
  vol_label->move(listbox2->x() + listbox2->width() + 20, vol_label->y());
  volume->move(vol_label->x(), volume->y());
  HelpButton->move(volume->x() + volume->width() - HelpButton->width(), HelpButton->y());
  review_link->move(vol_label->x(), review_link->y());
}

void Window1::SustainPedal_Action() {
  sustained = SustainPedal->isChecked();
  // Without the keyboard no tick comes to lift the pedal (a password prompt may hold the
  // keyboard and leave the mouse): it is lifted here, every key counting as up, as they
  // did when the keyboard went.
  if (!Timer1->isActive()) letGoOfKeys();
}

void Window1::HelpButton_Action() {
  if (hooks().showHelp) hooks().showHelp();
}

bool Window1::AboutItem_Action() {
  if (hooks().showHelp) hooks().showHelp();
  return true;
}

void Window1::review_link_Open() {
  if (hooks().isDirectDistribution && hooks().isDirectDistribution()) review_link->setVisible(false);
}

bool Window1::review_link_MouseDown(int, int) {
  if (hooks().openUrl) hooks().openUrl(QStringLiteral("review"));
  return false;
}

bool Window1::event(QEvent* event) {
  // The poll follows whether the window is active when the event arrives, not the event's
  // name, so that a late or repeated event cannot leave it running behind another window.
  if (event->type() == QEvent::WindowActivate || event->type() == QEvent::WindowDeactivate) {
    followKeyboard();
  }
  return QMainWindow::event(event);
}

void Window1::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // The window manager learns of the 52-pixel steps only once the native window exists.
  // The height step must be positive too (the height is fixed anyway): with high-DPI
  // scaling Qt replaces an increment with a 0 side by 1 x 1, and window managers take 0
  // as invalid.
  setSizeIncrement(52, 1);
  platform::services().keyState->followKeyboardOf(winId(), [this] { followKeyboard(); });
}

void Window1::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  // Whole white keys only, and the fixed height: a window manager that ignores the size
  // hints, or a server without one, applies whatever size it is asked for. Where the
  // platform applies the resize later, its own resize event lays out the snapped width again.
  const int snapped = static_cast<int>(std::floor(width() / 52.0) * 52);
  if (snapped != width() || height() != maximumHeight()) resize(snapped, maximumHeight());
  applyAnchors();
  Resized();
}

// Keyboard1 and MappingChoice are locked to all four sides; height never changes, so only
// their width follows the window.
void Window1::applyAnchors() {
  const int W = width();
  Keyboard1->resize(W, Keyboard1->height());
  MappingChoice->resize(W, MappingChoice->height());
}

void Window1::closeEvent(QCloseEvent* event) {
  event->accept();
  QApplication::quit();
}

bool Window1::eventFilter(QObject* watched, QEvent* event) {
  if (watched == review_link && event->type() == QEvent::MouseButtonPress) {
    const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
    review_link_MouseDown(at.x(), at.y());
    return true;
  }
  return QMainWindow::eventFilter(watched, event);
}
