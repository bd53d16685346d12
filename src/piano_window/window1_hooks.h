#pragma once

#include <QString>
#include <functional>

class QMenuBar;

// What the piano window asks of the layers above it (the application's menu bar, the
// launch module's links and help window). Set before the window is first created;
// a hook left empty does nothing.
struct Window1Hooks {
  std::function<QMenuBar*()> menuBar;                      // the shared MenuBar1
  std::function<void()> showHelp;                          // HelpAbout, then Show
  std::function<void(const QString& action)> openUrl;      // ornwick::open_url
  std::function<bool()> isDirectDistribution;              // distribution_mode is the direct value
};
