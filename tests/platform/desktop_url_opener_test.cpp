#include "platform/desktop_url_opener.h"

#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QObject>
#include <QStringList>
#include <QUrl>

namespace {

// Stands in for the desktop's browser and mail program.
class UrlCatcher : public QObject {
  Q_OBJECT

 public:
  QStringList urls;

 public slots:
  void open(const QUrl& url) { urls << url.toString(); }
};

TEST(DesktopUrlOpener, HandsWebAndMailAddressesToTheDesktopAsGiven) {
  UrlCatcher catcher;
  for (const char* scheme : {"https", "http", "mailto"}) {
    QDesktopServices::setUrlHandler(scheme, &catcher, "open");
  }
  platform::DesktopUrlOpener opener;
  opener.ShowURL("https://example.com/marivel/?a=1&b=two");
  opener.ShowURL("http://localhost:8087/review");
  opener.ShowURL("mailto:support@example.com?subject=Marivel 2");
  for (const char* scheme : {"https", "http", "mailto"}) QDesktopServices::unsetUrlHandler(scheme);

  EXPECT_EQ(catcher.urls, (QStringList{"https://example.com/marivel/?a=1&b=two",
                                       "http://localhost:8087/review",
                                       "mailto:support@example.com?subject=Marivel 2"}));
}

}  // namespace

#include "desktop_url_opener_test.moc"
