#pragma once

#include <QColor>
#include <QLabel>
#include <QRect>
#include <QString>
#include <Qt>

// The design values of a label, as the windows' control tables give them.
struct LabelDesign {
  QRect geometry;
  QString text;
  bool bold = false;
  bool underline = false;
  bool multiline = false;  // wraps within its box; otherwise one line
  QRgb colour = 0x000000;
  Qt::Alignment alignment = Qt::AlignLeft;
  int textSize = 0;  // pixels; 0 keeps the window's standard size
};

// The standard text size of the windows, in pixels.
inline constexpr int kSystemTextSize = 12;

// Applies the design to a label: geometry, text, font, colour and alignment. Labels paint
// their own background, take no focus and cannot be selected.
void applyLabelDesign(QLabel& label, const LabelDesign& design);

// Creates a label (a QLabel or a subclass such as a link) on parent under its control name,
// with its design applied.
template <typename Label>
Label* createLabel(QWidget* parent, const char* name, const LabelDesign& design) {
  auto* label = new Label(QString(), parent);
  label->setObjectName(QString::fromLatin1(name));
  applyLabelDesign(*label, design);
  return label;
}
