/*
 * Builds and runs the "Thanks!" review window as one shared instance. instance() makes the window
 * on demand, and the constructor frames it before it builds the labels and the Okay button. The
 * two link labels open the maker's tracking links through ornwick::open_url with the actions
 * "review" and "join_mailing_list". Closing it, by Okay or by the frame, deletes the window and
 * forgets it, so the next instance() builds a fresh one.
 */
#include "launch/review_us.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

#include "launch/label_design.h"
#include "launch/link_label.h"
#include "launch/ornwick.h"
#include "launch/window_design.h"

namespace {

constexpr QRgb kBlack = 0x000000;
constexpr QRgb kLinkBlue = 0x0080FF;

// A guarded pointer to the open window: Qt sets it to null once the window is deleted, and
// closeEvent clears it earlier.
QPointer<ReviewUs>& shared() {
  static QPointer<ReviewUs> window;
  return window;
}

}  // namespace

ReviewUs* ReviewUs::instance() {
  if (!shared()) shared() = new ReviewUs;
  return shared();
}

QString ReviewUs::bodyText() {
  const QString paragraphBreak = QStringLiteral("\r\r");
  return QStringLiteral(
             "We strive for 5 star reviews and happy customers, so would you mind taking the "
             "time to review our app on the Mac App Store? We'd sincerely appreciate it!  "
             "Support from users like you means we can continue making great products.") +
         paragraphBreak +
         QStringLiteral(
             "Also, sign up for our mailing list, and be notified of product updates and "
             "betas.") +
         paragraphBreak + QStringLiteral("Finally, feel free to email us at ") +
         QString::fromStdString(ornwick::support_email) + QLatin1Char('.') + paragraphBreak +
         QStringLiteral("Thanks again! We won't bug you anymore. :)");
}

ReviewUs::ReviewUs() : QWidget(nullptr, Qt::Window) {
  // Every accepted close deletes the window, so a close ends this instance for good.
  setAttribute(Qt::WA_DeleteOnClose);
  Layout();
  CreateControls();
}

void ReviewUs::Layout() {
  applyWindowFrame(*this, QStringLiteral("Thanks!"));
  resize(kWidth, kHeight);
  setMinimumSize(64, 64);
  setMaximumSize(32000, 32000);
}

void ReviewUs::CreateControls() {
  Label2 = createLabel<QLabel>(this, "Label2",
      {.geometry = {20, 21, 612, 44}, .text = QStringLiteral("Please review Marivel!"),
       .multiline = true, .colour = kBlack, .alignment = Qt::AlignLeft, .textSize = 36});
  // A plain label breaks lines only at line feeds: each carriage return becomes one, so the
  // doubled ones show as blank lines between the paragraphs.
  Label3 = createLabel<QLabel>(this, "Label3",
      {.geometry = {20, 79, 612, 165},
       .text = bodyText().replace(QLatin1Char('\r'), QLatin1Char('\n')),
       .multiline = true, .colour = kBlack, .alignment = Qt::AlignLeft, .textSize = 14});
  // Disabled, the body text receives no mouse or keyboard input.
  Label3->setEnabled(false);
  Label4 = createLabel<LinkLabel>(this, "Label4",
      {.geometry = {166, 256, 321, 38}, .text = QStringLiteral("Review on Mac App Store"),
       .bold = true, .underline = true, .colour = kLinkBlue, .alignment = Qt::AlignHCenter,
       .textSize = 18});
  // Both handlers return false, and LinkLabel ignores the result anyway.
  Label4->MouseDown = [this](int x, int y) { return Label4_MouseDown(x, y); };
  Label5 = createLabel<LinkLabel>(this, "Label5",
      {.geometry = {197, 293, 259, 40}, .text = QStringLiteral("Join Mailing List"),
       .bold = true, .underline = true, .colour = kLinkBlue, .alignment = Qt::AlignHCenter,
       .textSize = 18});
  Label5->MouseDown = [this](int x, int y) { return Label5_MouseDown(x, y); };

  BevelButton1 = createOkayButton(this, {572, 335, 60, 22});
  connect(BevelButton1, &QPushButton::clicked, this, [this] { BevelButton1_Action(); });
}

bool ReviewUs::Label4_MouseDown(int, int) {
  ornwick::open_url("review");
  return false;
}

bool ReviewUs::Label5_MouseDown(int, int) {
  ornwick::open_url("join_mailing_list");
  return false;
}

void ReviewUs::BevelButton1_Action() { instance()->close(); }

void ReviewUs::closeEvent(QCloseEvent* event) {
  // The base handler accepts the event. Only an accepted close of the registered window clears
  // shared(), so a stale window that closes cannot forget a newer one, and an instance() call
  // before the deferred deletion builds a new window instead of returning this one.
  QWidget::closeEvent(event);
  if (event->isAccepted() && shared() == this) shared() = nullptr;
}
