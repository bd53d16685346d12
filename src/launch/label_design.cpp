/*
 * Applies a label design to a label: geometry, plain text, font, colour, top-anchored alignment
 * and wrapping. It also removes focus and text interaction.
 */
#include "launch/label_design.h"

#include <QLabel>

void applyLabelDesign(QLabel& label, const LabelDesign& design) {
  label.setGeometry(design.geometry);
  label.setText(design.text);
  // Plain text shows markup characters literally.
  label.setTextFormat(Qt::PlainText);
  QFont font = label.font();
  // A size of zero or less keeps the label's inherited font size.
  if (design.textSize > 0) font.setPixelSize(design.textSize);
  font.setBold(design.bold);
  font.setUnderline(design.underline);
  label.setFont(font);
  QPalette palette = label.palette();
  palette.setColor(QPalette::WindowText, QColor::fromRgb(design.colour));
  label.setPalette(palette);
  // Text starts at the top of its box, as the design's positions assume.
  label.setAlignment(design.alignment | Qt::AlignTop);
  label.setWordWrap(design.multiline);
  // Paints the window background behind the text; one link in the help window turns this off
  // again.
  label.setAutoFillBackground(true);
  label.setFocusPolicy(Qt::NoFocus);
  label.setTextInteractionFlags(Qt::NoTextInteraction);
}
