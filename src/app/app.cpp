/*
 * Keeps the one application object reachable through a file-local pointer and names the
 * application. It defers start-up work to the first turn of the event loop and runs shutdown work
 * once, on quit.
 */
#include "app/app.h"

#include <QApplication>
#include <QMenuBar>
#include <QTimer>

#include "app/menu_bar1.h"
#include "launch/ornwick.h"
#include "piano_window/window1.h"

namespace {
App* theApp = nullptr;
}

App::App() {
  theApp = this;
  QCoreApplication::setApplicationName(QStringLiteral("Marivel"));
  QCoreApplication::setApplicationVersion(QStringLiteral(MARIVEL_VERSION));
  // Every way of quitting emits aboutToQuit, so Close is the single shutdown path.
  connect(qApp, &QCoreApplication::aboutToQuit, this, &App::Close);
  // A zero-delay single shot runs Open only after exec() has started the event loop.
  QTimer::singleShot(0, this, &App::Open);
}

App::~App() { theApp = nullptr; }

App* App::instance() { return theApp; }

void App::Open() {
#ifdef Q_OS_MACOS
  // The platform shows About and Quit in the application menu.
  MenuBar1::instance()->actions().at(0)->setVisible(false);
#endif
  Window1::hooks().menuBar = [] { return MenuBar1::instance(); };

  ornwick::init();
}

void App::Close() {
  // Keeps preferences from being saved twice when Close is also called directly.
  if (closed_) return;
  closed_ = true;
  ornwick::save_prefs();
  emit closed();
}
