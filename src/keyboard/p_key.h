#pragma once

#include <QString>
#include <QWidget>

namespace widgets {
class Graphics;
}

// One key of the on-screen piano, painted in the outline of its kind and highlighted while
// the pointer is over it or its note is held (by its computer key or a press; not by the
// pedal alone). A press asks for the key's note to play, the pointer leaving the key asks
// for the note that the press started to stop.
class PKey : public QWidget {
  Q_OBJECT

 public:
  PKey(int index, QWidget* parent);

  int Index() const { return index_; }

  // Mouse handlers, run from Qt's events; public so that the behaviour reads in one place.
  void MouseEnter();
  void MouseExit();
  void MouseDown(int x, int y);

  // Whether the mouse holds the key's note: pressed on this key, and the pointer has not
  // left it since.
  bool MouseHoldsNote() const { return mouseHoldsNote_; }

  void PaintKey(widgets::Graphics& g);  // the whole key, then its letter
  void pressed();                        // shows the key sounding
  void released();                       // shows the key released
  void PaintLetter(widgets::Graphics& g);

  QString keyType;  // "black", "white_left", "white_right", "white_center", "white_solid"
  int blackKeyWidth = 0;
  int blackKeyHeight = 0;
  bool isHovered = false;
  bool isDown = false;
  int pen = 1;
  int corner = 3;
  bool isWhite = false;
  bool isBlack = false;
  QString keyLetter = QStringLiteral("A");

 signals:
  void ModifyNote(const QString& action, int note);
  // A black key was entered: every key of the piano drops its hover before this one takes it.
  void blackKeyEntered();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  bool showsPointerAt(const QPoint& pos) const;

  const int index_;
  // Whether the last enter or leave reported was an enter: Qt's late leave after a release
  // must not report a second exit once a move while the button was held reported one.
  bool pointerInside_ = false;
  bool mouseHoldsNote_ = false;
};
