#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <vector>

class PKey;

// The on-screen piano: 88 painted keys, A0 (index 1) to C8 (index 88), laid over the
// container's width. The piano window shows notes on it and puts the computer keys'
// letters on it; mouse presses on its keys come back as note requests.
class Keyboard : public QWidget {
  Q_OBJECT

 public:
  explicit Keyboard(QWidget* parent = nullptr);

  // The container's Open event: creates and lays out the keys. The owner calls it once,
  // after all of its controls exist and before its own Open.
  void Open();

  PKey* PKey1(int index) const;  // members 1 to 88; nullptr outside

  void KeyPressed(int n);   // key n shows sounding; n outside 1..88 does nothing
  void KeyReleased(int n);  // key n shows released; n outside 1..88 does nothing

  // Puts the upper-cased letters of the mapped characters of keys on the keys they play
  // in range ("Low", "Mid", anything else counts as "High"), then repaints every key.
  void PaintAllKeys(const QHash<QString, int>& map, const QStringList& keys, const QString& range);

  void CreatePiano();
  void LayoutPiano();

  QString pianoLayout;
  bool PianoIsReady = false;

 signals:
  // A key asks the piano window's note operation to "play" or "stop" note (index + 20).
  // Connect it directly: the note must sound before the mouse handler returns.
  void ModifyNote(const QString& action, int note);

 protected:
  void resizeEvent(QResizeEvent* event) override;  // the Resized event

 private:
  void clearHover();

  std::vector<PKey*> keys_;  // PKey1(k) is keys_[k - 1]; the widgets are children of this
};
