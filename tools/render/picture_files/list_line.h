// One line of a --list file: a path, then the picture's own timing, if any:
//   "photos/beach.jpg hold=3 kind=fade-through-black duration=1.5"
//   "\"my photos/beach.jpg\"\thold=3"
// Settings follow the path after spaces or tabs. An unquoted path runs up to the first
// word of the form name=value after it (so the lists of one bare path a line, spaces
// and all, read as they always did); a quoted one up to its closing quote, after which
// only settings may follow.
#pragma once

#include <string>

#include "show_plan.h"

namespace molvane::render {

// The largest hold= or duration= a line takes, in seconds (a day): past the filter's
// reach anyway, and short of the 100 ns units' overflow.
constexpr double kLargestListedSeconds = 86400;

struct ListLine {
  std::string path;  // UTF-8, as written
  PictureTiming timing;
};

// False with the reason (one phrase, for a message that names the list and the line).
bool ParseListLine(const std::string& line, ListLine* parsed, std::string* reason);

}  // namespace molvane::render
