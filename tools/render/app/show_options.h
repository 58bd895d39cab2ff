// A .molvane show file given on the command line in place of pictures and options:
// its settings fill in what the command line leaves out.
#pragma once

#include <string>
#include <vector>

#include "options.h"

namespace molvane::render {

// True for an argument that names a show file (it ends in .molvane, in any case).
bool IsShowFilePath(const std::wstring& argument);

// Reads the show file at path and sets each of its settings whose option is not among
// given (the option names the command line used, such as "--kind"); its pictures
// become the sources unless the command line names some. On failure returns false with
// one line in *error and options unchanged.
bool MergeShowFile(const std::wstring& path, const std::vector<std::string>& given, RenderOptions* options,
                   std::string* error);

}  // namespace molvane::render
