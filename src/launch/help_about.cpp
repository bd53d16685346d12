/*
 * Builds the help and about window as one shared top-level widget. The constructor sets a
 * fixed-size frame, creates every label, link and the button at fixed coordinates, then runs the
 * controls' Open handlers. Each link label gets a MouseDown callback that opens a mail address, a
 * site or a named destination. An accepted close drops the shared pointer and WA_DeleteOnClose
 * destroys the widget, so instance() then builds a new one.
 */
#include "launch/help_about.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>

#include "launch/about_window_graphic.h"
#include "launch/label_design.h"
#include "launch/link_label.h"
#include "launch/ornwick.h"
#include "launch/window_design.h"
#include "platform/services.h"
#include "platform/url_opener.h"

const QString HelpAbout::kHowItWorks = QStringLiteral(
    "Press keys on your computer keyboard to play notes on the 88-key piano.  You can change "
    "which keys play which notes, by clicking in the dark blue region below the Piano -- the "
    "keys above the orange bar are mapped to your keyboard.  You can also choose between 128 "
    "instruments.");

const QString HelpAbout::kCopyright = QStringLiteral("\u00A9 2026 ornwick");

namespace {

constexpr QRgb kBlack = 0x000000;
constexpr QRgb kLinkBlue = 0x0000FF;
constexpr QRgb kDarkGrey = 0x4C4C4C;

// The window is cleared when the user closes it, not only when it is destroyed later, so a
// request right after the close already builds a new one.
QPointer<HelpAbout>& shared() {
  // A QPointer also turns null once the widget is destroyed by any route.
  static QPointer<HelpAbout> window;
  return window;
}

}  // namespace

HelpAbout* HelpAbout::instance() {
  // The new window is not shown; callers show it.
  if (!shared()) shared() = new HelpAbout;
  return shared();
}

HelpAbout::HelpAbout() : QWidget(nullptr, Qt::Window) {
  // Together with closeEvent, this makes the close button end this window's life.
  setAttribute(Qt::WA_DeleteOnClose);
  // The frame and fixed size are set before any control is placed at its coordinates.
  Layout();
  CreateControls();
  // The controls' Open events, once every control exists.
  StaticText1_Open();
  help_review_link_Open();
}

void HelpAbout::Layout() {
  applyWindowFrame(*this, QStringLiteral("About Marivel..."));
  setFixedSize(kWidth, kHeight);
}

void HelpAbout::CreateControls() {
  using namespace about_window_graphic;
  const Qt::Alignment left = Qt::AlignLeft;
  const Qt::Alignment centred = Qt::AlignHCenter;

  ImageWell1 = new QLabel(this);
  ImageWell1->setObjectName(QStringLiteral("ImageWell1"));
  ImageWell1->setGeometry(39, 15, 160, 160);
  ImageWell1->setAlignment(Qt::AlignCenter);
  ImageWell1->setFocusPolicy(Qt::NoFocus);
  // Comes from the shared cache. A null result leaves the well without a pixmap instead of
  // failing.
  const QImage picture = aboutwindowgraphic();
  if (!picture.isNull()) ImageWell1->setPixmap(QPixmap::fromImage(picture));

  StaticText1 = createLabel<QLabel>(this, "StaticText1",
      {.geometry = {28, 182, 182, 20}, .text = QStringLiteral("Marivel"), .bold = true,
       .colour = kBlack, .alignment = centred});
  StaticText2 = createLabel<QLabel>(this, "StaticText2",
      {.geometry = {28, 208, 182, 22}, .text = QStringLiteral("Made with care by ornwick."),
       .multiline = true, .colour = kDarkGrey, .alignment = centred});
  StaticText3 = createLabel<QLabel>(this, "StaticText3",
      {.geometry = {258, 43, 426, 95}, .text = kHowItWorks, .multiline = true,
       .colour = kBlack, .alignment = left});
  StaticText4 = createLabel<QLabel>(this, "StaticText4",
      {.geometry = {258, 20, 141, 20}, .text = QStringLiteral("How it Works"), .bold = true,
       .colour = 0x333333, .alignment = left});
  StaticText5 = createLabel<QLabel>(this, "StaticText5",
      {.geometry = {28, 232, 182, 22}, .text = kCopyright, .multiline = true,
       .colour = kDarkGrey, .alignment = centred});
  StaticText6 = createLabel<QLabel>(this, "StaticText6",
      {.geometry = {258, 161, 314, 21},
       .text = QStringLiteral("Please send feedback and feature suggestions to:"),
       .colour = kBlack, .alignment = left});
  StaticText7 = createLabel<QLabel>(this, "StaticText7",
      {.geometry = {258, 139, 283, 20}, .text = QStringLiteral("Feedback / Questions / Comments"),
       .bold = true, .colour = kBlack, .alignment = left});
  // Shows the support address; the click handler builds its mail link from the same value, not
  // from the label text.
  StaticText8 = createLabel<LinkLabel>(this, "StaticText8",
      {.geometry = {561, 161, 153, 21}, .text = QString::fromStdString(ornwick::support_email),
       .bold = true, .underline = true, .colour = kLinkBlue, .alignment = centred});
  // Clicks on the link label go to this window's handler, which returns the label's result.
  StaticText8->MouseDown = [this](int x, int y) { return StaticText8_MouseDown(x, y); };
  StaticText9 = createLabel<QLabel>(this, "StaticText9",
      {.geometry = {258, 186, 103, 21}, .text = QStringLiteral("Learn more at:"),
       .colour = kBlack, .alignment = left});
  StaticText10 = createLabel<LinkLabel>(this, "StaticText10",
      {.geometry = {347, 186, 188, 21}, .text = QString::fromStdString(ornwick::site_url),
       .bold = true, .underline = true, .colour = kLinkBlue, .alignment = centred});
  StaticText10->MouseDown = [this](int x, int y) { return StaticText10_MouseDown(x, y); };
  StaticText11 = createLabel<QLabel>(this, "StaticText11",
      {.geometry = {258, 325, 298, 20},
       .text = QStringLiteral("Thank you for your kindness and support!"), .bold = true,
       .colour = 0x800040, .alignment = left});

  // Clicking this button hides the window instead of destroying it, unlike the close button.
  BevelButton1 = createOkayButton(this, {654, 325, 54, 22});
  connect(BevelButton1, &QPushButton::clicked, this, [this] { BevelButton1_Action(); });

  StaticText91 = createLabel<QLabel>(this, "StaticText91",
      {.geometry = {258, 223, 443, 45},
       .text = QStringLiteral(
           "Join our mailing list for product updates and private betas of new products"),
       .multiline = true, .colour = kBlack, .alignment = left});
  // Lies inside the text above, so it is that label's child, placed relative to it.
  StaticText101 = createLabel<LinkLabel>(StaticText91, "StaticText101",
      {.geometry = QRect(283, 237, 188, 21).translated(-StaticText91->pos()),
       .text = QStringLiteral("Join Mailing List"), .bold = true, .underline = true,
       .colour = kLinkBlue, .alignment = centred});
  // The text around it wraps its last word onto the link's line at this text size; a
  // transparent link keeps that word readable beside it.
  StaticText101->setAutoFillBackground(false);
  StaticText101->MouseDown = [this](int x, int y) { return StaticText101_MouseDown(x, y); };
  help_review_link = createLabel<LinkLabel>(this, "help_review_link",
      {.geometry = {258, 280, 333, 21},
       .text = QStringLiteral("Review Marivel on the Mac App Store"), .bold = true,
       .underline = true, .colour = kLinkBlue, .alignment = left});
  // Same callback pattern as the other links; the store-review destination is named by text.
  help_review_link->MouseDown = [this](int x, int y) {
    return help_review_link_MouseDown(x, y);
  };
}

void HelpAbout::StaticText1_Open() {
  // Appends a space and the application version set in App's constructor to the product name.
  StaticText1->setText(StaticText1->text() + QLatin1Char(' ') +
                       QCoreApplication::applicationVersion());
}

bool HelpAbout::StaticText8_MouseDown(int, int) {
  // The address is the window's own, whatever the label happens to show.
  platform::services().urlOpener->ShowURL("mailto:" + ornwick::support_email);
  return false;
}

bool HelpAbout::StaticText10_MouseDown(int, int) {
  // Opens the site through the platform's URL opener.
  platform::services().urlOpener->ShowURL(ornwick::site_url);
  return false;
}

// Hides the shared window and keeps it, so the next request shows the same one.
void HelpAbout::BevelButton1_Action() { instance()->hide(); }

bool HelpAbout::StaticText101_MouseDown(int, int) {
  // Passes a destination name, not a URL, to the launch module's opener.
  ornwick::open_url("join_mailing_list");
  return false;
}

void HelpAbout::help_review_link_Open() {
  // Only the direct-distribution mode hides the review link; every other mode leaves it visible.
  if (ornwick::distribution_mode == ornwick::kDirectDistribution) {
    help_review_link->setVisible(false);
  }
}

bool HelpAbout::help_review_link_MouseDown(int, int) {
  ornwick::open_url("review");
  return false;
}

void HelpAbout::closeEvent(QCloseEvent* event) {
  // The base handler runs first, so a close it ignores leaves the window shared.
  QWidget::closeEvent(event);
  // The identity check keeps a closing older window from clearing a newer window's pointer.
  if (event->isAccepted() && shared() == this) shared() = nullptr;
}
