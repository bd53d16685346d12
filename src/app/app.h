#pragma once

#include <QObject>

// The application object: one per run, beside the QApplication that main() creates. Its
// Open runs once from within the event loop after start-up; its Close runs once when the
// application quits, whichever way it quits.
class App : public QObject {
  Q_OBJECT

 public:
  App();
  ~App() override;

  // The application object of this run; nullptr before it exists and after it is gone.
  static App* instance();

  void Open();
  void Close();

 signals:
  // Close has run.
  void closed();

 private:
  bool closed_ = false;
};
