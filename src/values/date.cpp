/*
 * Dates are built and parsed through validParts, which range-checks each field and then lets
 * std::chrono reject days a month lacks. Parse reads fixed-position digits with digitsAt, and
 * SQLDateTime writes that same layout back.
 */
#include "values/date.h"

#include <chrono>
#include <cstdio>
#include <stdexcept>

namespace values {

namespace {

bool validParts(int year, int month, int day, int hour, int minute, int second) {
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > 31) return false;
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59) return false;
  // The field checks come first, so the unsigned casts never see a negative. ok() then rejects
  // 2023-02-29 but accepts 2024-02-29.
  return std::chrono::year_month_day{std::chrono::year{year},
                                     std::chrono::month{static_cast<unsigned>(month)},
                                     std::chrono::day{static_cast<unsigned>(day)}}
      .ok();
}

// Exactly `width` decimal digits at `pos`, or nothing.
std::optional<int> digitsAt(std::string_view text, std::size_t pos, std::size_t width) {
  // A field running past the end fails instead of being read out of range.
  if (pos + width > text.size()) return std::nullopt;
  int value = 0;
  for (std::size_t i = pos; i < pos + width; ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

}  // namespace

Date::Date(int year, int month, int day, int hour, int minute, int second)
    : year_(year), month_(month), day_(day), hour_(hour), minute_(minute), second_(second) {
  if (!validParts(year, month, day, hour, minute, second)) {
    throw std::out_of_range("not a date of the years 1 to 9999");
  }
}

std::optional<Date> Date::Parse(std::string_view text) {
  // Only lengths 10 (date) and 19 (date and time) pass, so "2024-1-05", with 9 characters, fails
  // here.
  if (text.size() != 10 && text.size() != 19) return std::nullopt;
  auto year = digitsAt(text, 0, 4), month = digitsAt(text, 5, 2), day = digitsAt(text, 8, 2);
  if (!year || !month || !day || text[4] != '-' || text[7] != '-') return std::nullopt;
  int hour = 0, minute = 0, second = 0;
  if (text.size() == 19) {
    auto h = digitsAt(text, 11, 2), m = digitsAt(text, 14, 2), s = digitsAt(text, 17, 2);
    if (!h || !m || !s || text[10] != ' ' || text[13] != ':' || text[16] != ':') return std::nullopt;
    hour = *h;
    minute = *m;
    second = *s;
  }
  // Checking here makes a bad date give nullopt instead of the constructor's exception.
  if (!validParts(*year, *month, *day, hour, minute, second)) return std::nullopt;
  return Date(*year, *month, *day, hour, minute, second);
}

std::string Date::SQLDateTime() const {
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", year_, month_, day_, hour_,
                minute_, second_);
  return text;
}

}  // namespace values
