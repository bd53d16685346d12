/*
 * Records each Graphics call as one line in calls, the operation's name followed by its arguments
 * separated by spaces, so a test can compare drawing against plain text; only keeps the lines
 * whose first word is one of the names given.
 */
#include "recording_graphics.h"

#include <algorithm>
#include <cstdio>

namespace {

// For example joined("FillRect", {1, 2, 3, 4}) gives "FillRect 1 2 3 4".
std::string joined(const std::string& name, std::initializer_list<int> values) {
  std::string line = name;
  for (int v : values) line += " " + std::to_string(v);
  return line;
}

}  // namespace

void RecordingGraphics::setPenWidth(int width) { calls.push_back(joined("setPenWidth", {width})); }
void RecordingGraphics::setPenHeight(int height) { calls.push_back(joined("setPenHeight", {height})); }

void RecordingGraphics::setForeColor(std::uint32_t rgb) {
  char hex[8];
  // Only the low 24 bits are kept, so any higher byte is dropped: 0x66CCFF prints as "66CCFF".
  // Eight chars hold the six digits and the terminator.
  std::snprintf(hex, sizeof hex, "%06X", static_cast<unsigned>(rgb & 0xFFFFFFu));
  calls.push_back(std::string("setForeColor ") + hex);
}

void RecordingGraphics::setTextFont(const std::string& font) { calls.push_back("setTextFont " + font); }
void RecordingGraphics::setTextSize(int pixels) { calls.push_back(joined("setTextSize", {pixels})); }

void RecordingGraphics::FillRect(int x, int y, int width, int height) {
  calls.push_back(joined("FillRect", {x, y, width, height}));
}

void RecordingGraphics::DrawRoundRect(int x, int y, int width, int height, int arcWidth, int arcHeight) {
  calls.push_back(joined("DrawRoundRect", {x, y, width, height, arcWidth, arcHeight}));
}

void RecordingGraphics::FillRoundRect(int x, int y, int width, int height, int arcWidth, int arcHeight) {
  calls.push_back(joined("FillRoundRect", {x, y, width, height, arcWidth, arcHeight}));
}

void RecordingGraphics::DrawString(const std::string& text, int x, int y, int wrapWidth, bool condense) {
  // The text is quoted and put before the numbers, and condense comes last as true or false.
  calls.push_back(joined("DrawString \"" + text + "\"", {x, y, wrapWidth}) +
                  (condense ? " true" : " false"));
}

std::vector<std::string> RecordingGraphics::only(const std::vector<std::string>& names) const {
  std::vector<std::string> kept;
  for (const std::string& call : calls) {
    // The name ends at the first space, so a DrawString line yields "DrawString" whatever its text
    // holds. A line with no space is taken whole.
    const std::string name = call.substr(0, call.find(' '));
    if (std::find(names.begin(), names.end(), name) != names.end()) kept.push_back(call);
  }
  return kept;
}
