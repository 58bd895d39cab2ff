// The fitted pictures a slideshow's segments in flight need, decoded again as the show
// reaches them (they were all checked before the run): at most kHeldPictures frames at
// once, however many pictures the show has.
#pragma once

#include <wincodec.h>
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "fit.h"
#include "frame.h"

namespace molvane::render {

// A transition's two pictures; the hold after it needs only the second of them.
constexpr std::size_t kHeldPictures = 2;

class HeldPictures {
 public:
  // paths: the show's pictures, or none for the built-in pair.
  HeldPictures(IWICImagingFactory* factory, const std::vector<std::wstring>& paths, FitMode fit,
               const FrameFormat& format)
      : factory_(factory), paths_(paths), fit_(fit), format_(format) {}

  // Picture index (from 0) fitted into the format, held until kHeldPictures others have
  // been asked for since. On failure, one line naming the picture in *error.
  HRESULT Get(int index, const Frame** picture, std::string* error);
  std::size_t Held() const { return held_.size(); }

 private:
  struct Entry {
    int index;
    std::unique_ptr<Frame> frame;  // stays where it is while held_ moves
  };

  IWICImagingFactory* factory_;
  const std::vector<std::wstring>& paths_;
  FitMode fit_;
  FrameFormat format_;
  std::vector<Entry> held_;  // the one asked for last at the back
};

}  // namespace molvane::render
