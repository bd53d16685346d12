/*
 * Tests platform::DesktopUrlOpener::ShowURL through Qt's URL handler hooks. UrlCatcher, registered
 * for https, http and mailto, records each URL that QDesktopServices is asked to open. The first
 * test checks that the addresses arrive unchanged and in order, with nothing on stderr. The second
 * removes PATH and the browser variables so nothing can open the address, then checks that stderr
 * begins with a single line reporting it.
 */
#include "platform/desktop_url_opener.h"

#include <gtest/gtest.h>

#include <string>

#include <QDesktopServices>
#include <QObject>
#include <QStringList>
#include <QUrl>
#include <QtGlobal>

namespace {

// Stands in for the desktop's browser and mail program.
class UrlCatcher : public QObject {
  Q_OBJECT

 public:
  QStringList urls;

 public slots:
  // setUrlHandler calls this slot by its name, so it must stay a slot named open taking a const
  // QUrl&.
  void open(const QUrl& url) { urls << url.toString(); }
};

TEST(DesktopUrlOpener, HandsWebAndMailAddressesToTheDesktopAsGiven) {
  UrlCatcher catcher;
  for (const char* scheme : {"https", "http", "mailto"}) {
    QDesktopServices::setUrlHandler(scheme, &catcher, "open");
  }
  platform::DesktopUrlOpener opener;
  testing::internal::CaptureStderr();
  opener.ShowURL("https://example.com/marivel/?a=1&b=two");
  opener.ShowURL("http://localhost:8087/review");
  opener.ShowURL("mailto:support@example.com?subject=Marivel 2");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");  // opened: nothing to say
  // Unregistering keeps the next test's ShowURL from reaching this catcher, which is destroyed
  // when the test ends.
  for (const char* scheme : {"https", "http", "mailto"}) QDesktopServices::unsetUrlHandler(scheme);

  EXPECT_EQ(catcher.urls, (QStringList{"https://example.com/marivel/?a=1&b=two",
                                       "http://localhost:8087/review",
                                       "mailto:support@example.com?subject=Marivel 2"}));
}

TEST(DesktopUrlOpener, AnAddressThatNothingOpensIsReportedInOneLine) {
  // No browser on the path, none named, and no handler of our own.
  const QByteArray path = qgetenv("PATH");
  qputenv("PATH", "/nonexistent");
  qunsetenv("BROWSER");
  qunsetenv("DEFAULT_BROWSER");
  testing::internal::CaptureStderr();
  platform::DesktopUrlOpener().ShowURL("https://example.com/marivel");
  qWarning("Qt is heard again");  // Qt's own complaint is kept quiet for that call only
  const std::string err = testing::internal::GetCapturedStderr();
  qputenv("PATH", path);

  // If there is no newline, find returns npos, npos + 1 wraps to 0, and firstLine is then empty.
  const auto firstLine = err.substr(0, err.find('\n') + 1);
  EXPECT_EQ(firstLine.rfind("marivel: could not open https://example.com/marivel", 0), 0u) << err;
  // The qWarning sent after ShowURL must still reach stderr, which shows that the silencing of
  // Qt's messages ended when ShowURL returned.
  EXPECT_EQ(err.substr(firstLine.size()), "Qt is heard again\n") << err;
}

}  // namespace

#include "desktop_url_opener_test.moc"
