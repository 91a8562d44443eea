// The game side of the development link as the desktop host runs it: one
// step between frames, announcing again when nobody answered or the tool
// went away, and after a failure only once a pause has passed, so a port
// that stays taken costs one message per pause instead of one per frame.
#pragma once

#include <string>

#include "devlink/krnet.h"
#include "devlink/krprotocol.h"

// The link's reset, suspend and resume, done to the script runtime.
class KRRuntimeControl : public KRGameControl {
 public:
  void reset() override;
  void suspend() override;
  void resume() override;
  void file_changed() override;
};

class KRGameLink {
 public:
  // The wait after a failed connection before the game announces again.
  static constexpr double kRetryPause = 2.0;

  // With no address the link stays on loopback (the default config). An
  // address is announced to, and the game then listens on every interface.
  static KRLinkConfig config(const std::string& address, int port);

  // Log lines go to standard error and to the tool from here on.
  void start(const KRLinkConfig& config);
  void stop();
  bool running() const { return running_; }
  // now: seconds on any steady clock.
  void step(double now);

 private:
  KRRuntimeControl control_;
  bool running_ = false;
  double retry_at_ = 0;
};
