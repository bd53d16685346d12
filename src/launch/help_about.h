#pragma once

#include <QWidget>

class LinkLabel;
class QLabel;
class QPushButton;

// The help and about window: the product picture, name and version on the left; how to
// play, where to write, the maker's site, the mailing-list and store-review links and a
// thank-you on the right. One shared instance: "Okay!" hides it and keeps it, the close
// button destroys it so that the next request builds a fresh one.
class HelpAbout : public QWidget {
  Q_OBJECT

 public:
  // The shared window, shown or hidden, created (not shown) when there is none.
  static HelpAbout* instance();

  static constexpr int kWidth = 721;
  static constexpr int kHeight = 367;

  // The texts of this window that other windows do not share.
  static const QString kHowItWorks;
  static const QString kCopyright;

  // --- controls, in the order of creation ---
  QLabel* ImageWell1 = nullptr;
  QLabel* StaticText1 = nullptr;
  QLabel* StaticText2 = nullptr;
  QLabel* StaticText3 = nullptr;
  QLabel* StaticText4 = nullptr;
  QLabel* StaticText5 = nullptr;
  QLabel* StaticText6 = nullptr;
  QLabel* StaticText7 = nullptr;
  LinkLabel* StaticText8 = nullptr;
  QLabel* StaticText9 = nullptr;
  LinkLabel* StaticText10 = nullptr;
  QLabel* StaticText11 = nullptr;
  QPushButton* BevelButton1 = nullptr;
  QLabel* StaticText91 = nullptr;
  LinkLabel* StaticText101 = nullptr;
  LinkLabel* help_review_link = nullptr;

  // --- control handlers ---
  void StaticText1_Open();
  bool StaticText8_MouseDown(int x, int y);
  bool StaticText10_MouseDown(int x, int y);
  void BevelButton1_Action();
  bool StaticText101_MouseDown(int x, int y);
  void help_review_link_Open();
  bool help_review_link_MouseDown(int x, int y);

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  HelpAbout();

  void Layout();
  void CreateControls();
};
