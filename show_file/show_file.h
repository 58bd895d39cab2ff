// A .molvane show file: UTF-8 text of `key = value` lines describing one transition.
//
//   # a comment: from a # that starts a line or follows a blank; blank lines are ignored
//   from = first.jpg          picture paths, relative to the file's folder
//   to = second.png
//   kind = dissolve           a kind by its tool name, or its value
//   duration = 2.5            seconds
//   fps = 30                  or interval = 0.04 (whole milliseconds), not both
//   size = 1280x720           1 to 8192 pixels a side
//   format = rgb32            rgb24 or rgb32
//   fit = crop                letterbox, crop or stretch
//   easing = ease-in-out      linear, ease-in, ease-out or ease-in-out, or the curve's value
//   softness = 0.2            the soft edge's width, 0 to 1 of the frame
//   smooth = yes              yes/no, true/false, on/off or 1/0
//
// The parse checks every line before it answers: an unknown key, a key given twice,
// a value out of its range or a line that is not UTF-8 fails the whole file with the
// number of the first line at fault. A key left out is absent from the result.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace molvane::show {

enum class Fit { Letterbox = 0, Crop = 1, Stretch = 2 };

struct ShowFile {
  std::optional<std::string> fromPath;  // UTF-8, joined to the file's folder unless absolute
  std::optional<std::string> toPath;
  std::optional<long> kind;  // a value of the kind list
  std::optional<double> durationSeconds;
  std::optional<double> framesPerSecond;   // fps as written
  std::optional<double> intervalSeconds;   // interval as written
  std::optional<long long> intervalUnits;  // either of the two, in 100 ns units
  std::optional<long> width;
  std::optional<long> height;
  std::optional<int> bitCount;  // 24 or 32
  std::optional<Fit> fit;
  std::optional<long> easing;  // a curve value
  std::optional<long> softnessThousandths;
  std::optional<bool> smooth;

  bool HasPictures() const { return fromPath.has_value() || toPath.has_value(); }
  bool HasFormat() const { return width.has_value() || bitCount.has_value(); }
};

struct ShowFileError {
  int line = 0;  // 1-based; 0 for a fault of the whole file
  std::string message;
};

// Parses text, the whole file's bytes (a UTF-8 byte order mark is skipped). folder is
// the file's folder with its trailing separator, or empty: relative picture paths are
// joined to it. On failure returns false with the first fault in *error and leaves
// *show as it was.
bool ParseShowFile(std::string_view text, std::string_view folder, ShowFile* show, ShowFileError* error);

// The folder part of a path, up to and including its last '/' or '\\'; empty when it
// has none.
std::string_view FolderOf(std::string_view path);

}  // namespace molvane::show
