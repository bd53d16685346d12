#pragma once

#include "platform/message_box.h"

namespace platform {

// A QMessageBox with an OK button, modal to the whole application.
class QtMessageBox : public MessageBox {
 public:
  void MsgBox(const std::string& text) override;
};

}  // namespace platform
