/*
 * Builds the 88 key widgets once, from a layout string with one letter per key. It places them
 * across the widget's width: white keys edge to edge, each black key straddling the boundary
 * between its neighbours. Resizes re-run the layout only after creation has finished. Presses,
 * letter labels and hover resets reach the keys by index, and indices outside 1..88 are ignored.
 */
#include "keyboard/keyboard.h"

#include "keyboard/p_key.h"

namespace {

constexpr int kKeyCount = 88;

// Casts toward zero, so pixel values drop their fraction: 20.8 becomes 20.
int truncated(double value) { return static_cast<int>(value); }

}  // namespace

Keyboard::Keyboard(QWidget* parent) : QWidget(parent) {
  // At this width each of the 52 white keys is 1040 / 52 = 20 pixels wide.
  resize(1040, 130);
  setFocusPolicy(Qt::NoFocus);
}

void Keyboard::Open() { CreatePiano(); }

PKey* Keyboard::PKey1(int index) const {
  if (index < 1 || index > static_cast<int>(keys_.size())) return nullptr;  // also before CreatePiano
  return keys_[index - 1];
}

void Keyboard::resizeEvent(QResizeEvent*) {
  // PianoIsReady stays false until CreatePiano ends, so resizes during construction place nothing.
  if (PianoIsReady) LayoutPiano();
}

void Keyboard::CreatePiano() {
  // A second call leaves the existing keys alone instead of adding 88 more.
  if (!keys_.empty()) return;  // the keys live as long as the container
  // "lbr" covers the three lowest keys, seven 12-letter octaves follow, and "s" is the top key: 3
  // + 84 + 1 = 88 letters, 36 of them black.
  pianoLayout = QStringLiteral("lbr");
  for (int octave = 0; octave < 7; ++octave) pianoLayout += QStringLiteral("lbcbrlbcbcbr");
  pianoLayout += QStringLiteral("s");

  for (int index = 1; index <= kKeyCount; ++index) {
    auto* key = new PKey(index, this);
    connect(key, &PKey::ModifyNote, this, &Keyboard::ModifyNote, Qt::DirectConnection);
    // Entering a black key clears hover on every key, including the white key under its edge.
    connect(key, &PKey::blackKeyEntered, this, &Keyboard::clearHover, Qt::DirectConnection);
    keys_.push_back(key);
    key->show();
  }
  // Layout must come first: it sets isBlack, which the raise loop below reads.
  LayoutPiano();
  // Each black key overlaps the white keys beside it; it must show above both and take
  // the presses inside its rectangle, whatever the creation order put on top.
  for (PKey* key : keys_) {
    if (key->isBlack) key->raise();
  }
  PianoIsReady = true;
}

void Keyboard::LayoutPiano() {
  if (keys_.empty()) return;
  const int W = width();
  const int H = height();
  // Example: 1040 by 130 gives white keys 20 wide, black keys 78 high and 14 wide.
  const int whiteWidth = truncated(W / 52.0);
  const int blackHeight = truncated(0.6 * H);
  const int blackWidth = truncated(0.7 * whiteWidth);

  int left = 0;
  bool previousWhite = true;
  for (int k = 1; k <= kKeyCount; ++k) {
    PKey* key = PKey1(k);
    key->blackKeyWidth = blackWidth;
    key->blackKeyHeight = blackHeight;
    switch (pianoLayout.at(k - 1).toLatin1()) {
      case 'l': key->keyType = QStringLiteral("white_left"); break;
      case 'b': key->keyType = QStringLiteral("black"); break;
      case 'r': key->keyType = QStringLiteral("white_right"); break;
      case 'c': key->keyType = QStringLiteral("white_center"); break;
      case 's': key->keyType = QStringLiteral("white_solid"); break;
    }
    // Both flags are derived from keyType on every layout.
    key->isBlack = key->keyType == QLatin1String("black");
    key->isWhite = !key->isBlack;

    // Key 1 stays at 0. A white key after a white one moves a full white width. A black key starts
    // half its width before the previous white key's right edge: 0 + 20 - 7 = 13. The next white
    // key starts half a black width after that black key: 13 + 7 = 20.
    if (k > 1) {
      if (key->isWhite && previousWhite) {
        left = left + whiteWidth;
      } else if (key->isBlack) {  // a black key always follows a white one
        left = truncated((left + whiteWidth) - 0.5 * blackWidth);
      } else {
        left = truncated(left + 0.5 * blackWidth);
      }
    }
    if (key->isBlack) {
      key->setGeometry(left, 0, blackWidth, blackHeight);
    } else {
      key->setGeometry(left, 0, whiteWidth, H);
    }
    previousWhite = key->isWhite;
  }
}

void Keyboard::KeyPressed(int n) {
  if (PKey* key = PKey1(n)) key->pressed();
}

void Keyboard::KeyReleased(int n) {
  if (PKey* key = PKey1(n)) key->released();
}

void Keyboard::PaintAllKeys(const QHash<QString, int>& map, const QStringList& keys, const QString& range) {
  // Letters from a previous range are cleared first, so only the current range shows any.
  for (PKey* key : keys_) key->keyLetter.clear();

  // The j-th mapped entry labels key offset + j; in "Mid" the first labels key 26. Unmapped
  // entries are skipped without using up a key, and keys past 88 are dropped because PKey1 returns
  // nullptr.
  const int offset = range == QLatin1String("Low") ? 0 : range == QLatin1String("Mid") ? 25 : 51;
  int j = 1;
  for (const QString& entry : keys) {
    if (!map.contains(entry)) continue;
    if (PKey* key = PKey1(offset + j)) key->keyLetter = entry.toUpper();
    ++j;
  }

  // Repaints every key once, after all letters are set.
  for (PKey* key : keys_) key->update();
}

void Keyboard::clearHover() {
  // Repaints every key so that no stale highlight remains.
  for (PKey* key : keys_) {
    key->isHovered = false;
    key->update();
  }
}
