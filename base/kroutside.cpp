/*
 * Passes each outside value to the tape as text, or returns the live one untouched when no tape is
 * set. Booleans travel as the numbers 1 and 0.
 */
#include "base/kroutside.h"

#include <cstdio>
#include <cstdlib>

// Per process: a recording or a replay covers every run of the session.
static KROutsideTape* tape = nullptr;

void krSetOutsideTape(KROutsideTape* value) { tape = value; }

bool krOutsideReplaying() { return tape && tape->replaying(); }

double krOutsideNumber(const char* source, double live) {
  if (!tape) return live;
  char text[32];
  // Seventeen significant digits bring a finite double back exactly through strtod, so recording
  // leaves it unchanged.
  snprintf(text, sizeof text, "%.17g", live);
  std::string value = text;
  tape->pass(source, &value);
  return strtod(value.c_str(), nullptr);
}

bool krOutsideBool(const char* source, bool live) { return krOutsideNumber(source, live ? 1 : 0) != 0; }

std::string krOutsideText(const char* source, const std::string& live) {
  if (!tape) return live;
  std::string value = live;
  tape->pass(source, &value);
  return value;
}
