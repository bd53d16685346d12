#pragma once

#include <QWidget>

class LinkLabel;
class QLabel;
class QPushButton;

// The store-review request "Thanks!", shown once on the fifth launch of a store build. Not
// modal: the piano window stays usable while it is open. Shown, though, it takes the
// keyboard (a window manager focuses the new window), and the keys play nothing until the
// piano window has it again: a click on the piano gives it back. "Okay!" and the close
// button both close it for good.
class ReviewUs : public QWidget {
  Q_OBJECT

 public:
  // The open review window, created (not shown) when none is open.
  static ReviewUs* instance();

  static constexpr int kWidth = 652;
  static constexpr int kHeight = 371;

  // The body text as the program holds it: four paragraphs, each pair separated by two
  // carriage returns.
  static QString bodyText();

  // --- controls, in the order of creation (the design's off-window "Untitled" label is
  // never seen and is not built) ---
  QLabel* Label2 = nullptr;
  QLabel* Label3 = nullptr;
  LinkLabel* Label4 = nullptr;
  LinkLabel* Label5 = nullptr;
  QPushButton* BevelButton1 = nullptr;

  // --- control handlers ---
  bool Label4_MouseDown(int x, int y);
  bool Label5_MouseDown(int x, int y);
  void BevelButton1_Action();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  ReviewUs();

  void Layout();
  void CreateControls();
};
