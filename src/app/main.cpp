/*
 * Creates the Qt application, the platform services and the application object, then runs the
 * event loop.
 */
#include <QApplication>

#include "app/app.h"
#include "platform/real_services.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  platform::RealServices services;
  App app;
  return application.exec();
}
