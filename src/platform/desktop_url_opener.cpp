#include "desktop_url_opener.h"

#include <QDesktopServices>
#include <QString>
#include <QUrl>

namespace platform {

void DesktopUrlOpener::ShowURL(const std::string& url) {
  QDesktopServices::openUrl(QUrl(QString::fromStdString(url)));
}

}  // namespace platform
