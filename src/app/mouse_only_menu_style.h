#pragma once

#include <QProxyStyle>

// The look of the application's style, with the keyboard taken away from the menus: every
// key of the computer keyboard is a piano key or the pedal, so a menu opens only with the
// mouse, and no lone Alt, space bar or letter may open one or choose an item in it.
// Shortcuts are no business of the style: Ctrl+Q keeps quitting (the Edit items show theirs,
// but are disabled).
class MouseOnlyMenuStyle : public QProxyStyle {
  Q_OBJECT

 public:
  int styleHint(StyleHint hint, const QStyleOption* option = nullptr, const QWidget* widget = nullptr,
                QStyleHintReturn* returnData = nullptr) const override;
};
