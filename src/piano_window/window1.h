#pragma once

#include <QHash>
#include <QList>
#include <QMainWindow>
#include <QString>
#include <QStringList>

#include "piano_window/window1_hooks.h"

class Keyboard;
class QLabel;
class QPushButton;
class QSlider;
class QTimer;

namespace sound {
class NotePlayer;
}
namespace widgets {
class Canvas;
class Listbox;
}  // namespace widgets

// The piano window: the on-screen piano across the top, the range strip under it, and the
// category list, the instrument list and the pedal/volume/help column below. It also holds
// the state that the key map, the key poll and the note operation share.
//
// The window takes its note player and key state from platform::services(): install them
// (the real ones in main(), the doubles in a test) before the window is first created.
class Window1 : public QMainWindow {
  Q_OBJECT

 public:
  // The one piano window, created (with its controls and their Open events run) on the first
  // call and not shown.
  static Window1* instance();
  ~Window1() override;

  // What the window asks of the layers above it; set before the first instance().
  static Window1Hooks& hooks();

  // The content area below the menu bar; the controls' positions are within it.
  static constexpr int kDesignWidth = 1040;
  static constexpr int kHeight = 400;
  static constexpr int kMinWidth = 20 * 52;
  static constexpr int kMaxWidth = 40 * 52;

  // --- properties ---
  QHash<QString, unsigned> kcDict;  // KeyChar -> ANSI key code, all 45
  QStringList KeyArray;             // the 45 key characters in pitch order
  QHash<QString, int> kMap;         // KeyChar -> note, for the characters the range maps
  QHash<QString, bool> kpDict;      // KeyChar -> the poll's pressed flag, all 45
  QString tempkey;
  bool clickFromListBox2 = false;
  QString keyRangeChoice = QStringLiteral("Mid");
  int spacebarcode = 0;
  QList<int> sustainedNotes;
  bool sustained = false;

  // --- controls, in the order of creation ---
  widgets::Listbox* listbox2 = nullptr;
  widgets::Listbox* listbox1 = nullptr;
  sound::NotePlayer* NotePlayer1 = nullptr;
  QTimer* Timer1 = nullptr;
  Keyboard* Keyboard1 = nullptr;
  widgets::Canvas* MappingChoice = nullptr;
  QPushButton* SustainPedal = nullptr;
  QSlider* volume = nullptr;
  QLabel* vol_label = nullptr;
  QPushButton* HelpButton = nullptr;
  QLabel* review_link = nullptr;

  // --- control handlers ---
  void listbox2_Change();
  void listbox2_Open();
  void listbox1_Change();
  void Timer1_Action();
  void MappingChoice_Paint();
  bool MappingChoice_MouseDown(int x, int y);
  void MappingChoice_MouseExit();
  void MappingChoice_MouseMove(int x, int y);
  void SustainPedal_Action();
  void HelpButton_Action();
  void review_link_Open();
  bool review_link_MouseDown(int x, int y);

  // --- window events ---
  void Open();
  void Activate();
  void Deactivate();
  void Resized();

  bool AboutItem_Action();

  void MapKeys();
  void PaintMappingChoice();
  void PaintMappingHover();
  void ModifyNote(const QString& action, int note);

 protected:
  bool event(QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  Window1();

  void Layout();
  void CreateControls();
  void AddMenuHandlers();
  void applyAnchors();
  void followKeyboard();
  template <typename KeyDown>
  void scanKeys(KeyDown keyDown);
  void letGoOfKeys();
  // Whether a computer key (by its pressed flag) or the mouse still holds the note down.
  bool noteHeld(int note) const;

  QWidget* content_ = nullptr;
};
