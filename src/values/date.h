#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace values {

// A calendar date and time of day to the second, without a time zone: a settings value
// means the same wall-clock moment wherever it is read back.
class Date {
 public:
  // Throws std::out_of_range unless the parts name a real moment of the years 1 to 9999.
  Date(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);

  // "YYYY-MM-DD HH:MM:SS", or "YYYY-MM-DD" for midnight; nothing for any other text.
  static std::optional<Date> Parse(std::string_view text);

  // "YYYY-MM-DD HH:MM:SS": fixed width, so it reads back through Parse unchanged.
  std::string SQLDateTime() const;

  int year() const { return year_; }
  int month() const { return month_; }
  int day() const { return day_; }
  int hour() const { return hour_; }
  int minute() const { return minute_; }
  int second() const { return second_; }

  friend bool operator==(const Date&, const Date&) = default;

 private:
  int year_, month_, day_, hour_, minute_, second_;
};

}  // namespace values
