#pragma once

#include <memory>

#include "platform/services.h"

namespace sound {
class FluidSynthNotePlayer;
class TracingNotePlayer;
}  // namespace sound

namespace platform {

// The desktop's own services, installed for the life of the object, the previous ones
// put back when it goes. Construct it once in main(), after the QApplication: the key
// state asks Qt which display server it is on. When MARIVEL_NOTE_TRACE names a file,
// every note and instrument change is traced there.
class RealServices {
 public:
  RealServices();
  ~RealServices();
  RealServices(const RealServices&) = delete;
  RealServices& operator=(const RealServices&) = delete;

 private:
  Services saved_;
  std::unique_ptr<KeyState> keyState_;
  std::unique_ptr<sound::FluidSynthNotePlayer> synth_;
  std::unique_ptr<sound::TracingNotePlayer> trace_;
  std::unique_ptr<UrlOpener> urlOpener_;
  std::unique_ptr<MessageBox> messageBox_;
};

}  // namespace platform
