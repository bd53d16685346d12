#include "desktop_url_opener.h"

#include <QDesktopServices>
#include <QString>
#include <QUrl>
#include <QtGlobal>

#include <cstdio>

namespace platform {

namespace {

// Qt warns in its own words where it finds no program for a link; we say it in ours.
void ignoreQtMessage(QtMsgType, const QMessageLogContext&, const QString&) {}

}  // namespace

void DesktopUrlOpener::ShowURL(const std::string& url) {
  const QtMessageHandler previous = qInstallMessageHandler(ignoreQtMessage);
  const bool opened = QDesktopServices::openUrl(QUrl(QString::fromStdString(url)));
  qInstallMessageHandler(previous);
  if (opened) return;
  // A click that opens nothing shows nothing on the screen: the terminal says why.
  std::fprintf(stderr, "marivel: could not open %s: no web browser or mail program could be started.\n",
               url.c_str());
  std::fflush(stderr);
}

}  // namespace platform
