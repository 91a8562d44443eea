// The commands of the development link and their payloads. A payload is one
// command: its code byte, then what the code needs (see krEncodeCommand).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

enum KRCommandCode : uint8_t {
  KR_COMMAND_LOG = 'L',
  KR_COMMAND_UPDATE_FILE = 'U',
  KR_COMMAND_RESET = 'R',
  KR_COMMAND_SUSPEND = 'S',
  KR_COMMAND_RESUME = 'P',
};

// What the tool's reset, suspend and resume do to the running game. The
// application hands its own over before the link runs; without one these
// commands change nothing.
class KRGameControl {
 public:
  virtual ~KRGameControl() = default;
  virtual void reset() = 0;
  virtual void suspend() = 0;
  virtual void resume() = 0;
  // A pushed file has replaced one of the game's: a game stopped at a script
  // error runs again.
  virtual void file_changed() = 0;
};
void krSetGameControl(KRGameControl* control);
// The control handed over, or null.
KRGameControl* krGameControl();

// Runs on the side that received the command.
class KRCommand {
 public:
  explicit KRCommand(KRCommandCode code) : code(code) {}
  virtual ~KRCommand() = default;
  virtual void do_command() = 0;

  const KRCommandCode code;
};

// Game to tool: a line of the game's log.
class KRCommandLog : public KRCommand {
 public:
  explicit KRCommandLog(std::string text) : KRCommand(KR_COMMAND_LOG), text(std::move(text)) {}
  void do_command() override;

  const std::string text;
};

// Tool to game: replaces a file of the game directory.
class KRCommandUpdateFile : public KRCommand {
 public:
  KRCommandUpdateFile(std::string name, std::vector<uint8_t> data)
      : KRCommand(KR_COMMAND_UPDATE_FILE), name(std::move(name)), data(std::move(data)) {}
  void do_command() override;

  const std::string name;
  const std::vector<uint8_t> data;
};

class KRCommandReset : public KRCommand {
 public:
  KRCommandReset() : KRCommand(KR_COMMAND_RESET) {}
  void do_command() override;
};

class KRCommandSuspend : public KRCommand {
 public:
  KRCommandSuspend() : KRCommand(KR_COMMAND_SUSPEND) {}
  void do_command() override;
};

class KRCommandResume : public KRCommand {
 public:
  KRCommandResume() : KRCommand(KR_COMMAND_RESUME) {}
  void do_command() override;
};

// Log: "L", the text (any bytes), a zero byte. UpdateFile: "U", the name, a zero byte,
// the data. The others: their code alone.
std::vector<uint8_t> krEncodeCommand(const KRCommand& command);
// The command a payload holds, or null when it holds none.
std::unique_ptr<KRCommand> krDecodeCommand(const uint8_t* bytes, size_t length);

// Whether a received file name names a file directly inside the game
// directory: not empty, no directory separator, not "." or "..", and short
// enough to leave room for the temporary name the write goes through.
bool krLinkFileNameAllowed(const std::string& name);
