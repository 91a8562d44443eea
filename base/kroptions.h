// Command-line options as a table, one row per option, shared by the
// programs the engine ships. The same rows parse the arguments and write
// the options part of the usage text.
#pragma once

#include <arpa/inet.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

template <class Settings>
struct KROption {
  const char* name;   // as typed, "-fullscreen" or "--link-port"
  const char* value;  // the value's name in the usage ("PORT"), or null for a flag
  const char* help;   // lines separated by '\n'
  // Takes the option (and its value, when it has one) into the settings;
  // false when the value is not acceptable.
  bool (*apply)(Settings* settings, const char* value);
};

// Value readers for the options' rows.
inline bool krOptionPort(const char* text, int* port) {
  char* end;
  long value = strtol(text, &end, 10);
  if (*text == '\0' || *end != '\0' || value < 1 || value > 65535) return false;
  *port = static_cast<int>(value);
  return true;
}

inline bool krOptionIPv4(const char* text) {
  in_addr parsed;
  return inet_pton(AF_INET, text, &parsed) == 1;
}

// Reads the arguments after the program name in order. An argument that
// starts with '-' must be an option of the table; a value is the argument
// after its option. Every other argument is added to operands. Returns the
// first mistake as one line, or an empty text.
template <class Settings, size_t N>
std::string krApplyOptions(const KROption<Settings> (&options)[N], int argc, char** argv, Settings* settings,
                           std::vector<const char*>* operands) {
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    if (arg[0] != '-') {
      operands->push_back(arg);
      continue;
    }
    const KROption<Settings>* option = nullptr;
    for (const KROption<Settings>& row : options) {
      if (strcmp(row.name, arg) == 0) option = &row;
    }
    if (!option) return std::string("unknown option ") + arg;
    const char* value = nullptr;
    if (option->value) {
      if (i + 1 >= argc) return std::string(arg) + " needs a value (" + option->value + ")";
      value = argv[++i];
    }
    if (!option->apply(settings, value)) {
      return std::string("'") + value + "' is not a valid " + option->value + " for " + arg;
    }
  }
  return "";
}

// The options part of the usage: each option with its value's name, then
// its help, the help lines aligned in one column.
template <class Settings, size_t N>
std::string krOptionsUsage(const KROption<Settings> (&options)[N]) {
  auto spelling = [](const KROption<Settings>& row) {
    return std::string(row.name) + (row.value ? std::string(" ") + row.value : "");
  };
  size_t column = 0;
  for (const KROption<Settings>& row : options) column = std::max(column, spelling(row).size());
  std::string usage;
  for (const KROption<Settings>& row : options) {
    std::string first = spelling(row);
    usage += "  " + first + std::string(column - first.size() + 2, ' ');
    for (const char* c = row.help; *c; ++c) {
      usage += *c;
      if (*c == '\n') usage += std::string(column + 4, ' ');
    }
    usage += '\n';
  }
  return usage;
}
