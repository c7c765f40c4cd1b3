// What a picture file says about how it was made. Each writer stores these
// in its own way (PNG text chunks, TIFF tags, PNM comments); an empty text
// is left out.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

// A calendar date and time of day, as the source recorded it (a MacBinary
// prefix keeps the Macintosh's local time, with no zone).
struct CreationTime {
  int32_t year = 0;    // 1..9999
  int32_t month = 0;   // 1..12
  int32_t day = 0;     // 1..days in the month
  int32_t hour = 0;    // 0..23
  int32_t minute = 0;  // 0..59
  int32_t second = 0;  // 0..59
};

struct Provenance {
  std::string software;  // program name and suite version, "huecast 1.1"
  std::string source;    // the input file's name without folders
  std::string command;   // a command line that reproduces the picture
  std::optional<CreationTime> created;
};
