#include "devlink/krprotocol.h"

#include <cstring>

#include "base/krutil.h"
#include "devlink/krnet.h"

// Per process: the host's.
static KRGameControl* game_control = nullptr;

void krSetGameControl(KRGameControl* control) { game_control = control; }
KRGameControl* krGameControl() { return game_control; }

void KRCommandLog::do_command() { krLinkReceiveLog(text); }
void KRCommandReset::do_command() {
  // The tool waits for this line to know the game has restarted.
  krLog("%s", kKRLinkResetLine);
  if (game_control) game_control->reset();
}
void KRCommandSuspend::do_command() {
  if (game_control) game_control->suspend();
}
void KRCommandResume::do_command() {
  if (game_control) game_control->resume();
}

std::vector<uint8_t> krEncodeCommand(const KRCommand& command) {
  std::vector<uint8_t> payload{command.code};
  auto append = [&payload](const void* bytes, size_t count) {
    const uint8_t* first = static_cast<const uint8_t*>(bytes);
    payload.insert(payload.end(), first, first + count);
  };
  switch (command.code) {
    case KR_COMMAND_LOG: {
      const std::string& text = static_cast<const KRCommandLog&>(command).text;
      append(text.c_str(), text.size() + 1);
      break;
    }
    case KR_COMMAND_UPDATE_FILE: {
      const KRCommandUpdateFile& update = static_cast<const KRCommandUpdateFile&>(command);
      append(update.name.c_str(), update.name.size() + 1);
      append(update.data.data(), update.data.size());
      break;
    }
    case KR_COMMAND_RESET:
    case KR_COMMAND_SUSPEND:
    case KR_COMMAND_RESUME:
      break;
  }
  return payload;
}

std::unique_ptr<KRCommand> krDecodeCommand(const uint8_t* bytes, size_t length) {
  if (length == 0) return nullptr;
  const char* rest = reinterpret_cast<const char*>(bytes + 1);
  switch (bytes[0]) {
    case KR_COMMAND_LOG:
      if (length < 2 || bytes[length - 1] != 0) return nullptr;
      return std::make_unique<KRCommandLog>(std::string(rest, length - 2));
    case KR_COMMAND_UPDATE_FILE: {
      const uint8_t* zero = static_cast<const uint8_t*>(memchr(rest, 0, length - 1));
      if (!zero) return nullptr;
      return std::make_unique<KRCommandUpdateFile>(std::string(rest), std::vector<uint8_t>(zero + 1, bytes + length));
    }
    case KR_COMMAND_RESET:
      return std::make_unique<KRCommandReset>();
    case KR_COMMAND_SUSPEND:
      return std::make_unique<KRCommandSuspend>();
    case KR_COMMAND_RESUME:
      return std::make_unique<KRCommandResume>();
  }
  return nullptr;
}

bool krLinkFileNameAllowed(const std::string& name) {
  if (name.empty() || name.size() > 200 || name == "." || name == "..") return false;
  for (unsigned char c : name) {
    if (c == '/' || c < 0x20 || c == 0x7f) return false;
  }
  return true;
}
