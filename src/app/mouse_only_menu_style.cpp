#include "app/mouse_only_menu_style.h"

int MouseOnlyMenuStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                                  QStyleHintReturn* returnData) const {
  switch (hint) {
    case SH_MenuBar_AltKeyNavigation:  // Alt lies beside the pedal; alone it must not reach the menu bar
    case SH_Menu_SpaceActivatesItem:   // the space bar is the pedal, also while a menu is open
    case SH_Menu_KeyboardSearch:
    case SH_UnderlineShortcut:  // an underlined letter would promise a key that does nothing
      return 0;
    default:
      return QProxyStyle::styleHint(hint, option, widget, returnData);
  }
}
