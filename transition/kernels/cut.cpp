// Cut: the first image while the progress is below 1/2 (not-a-number included),
// the second from 1/2 on; an absent image is black. The same at both precisions:
// one block copy of the rows, padding included, which is its own reference.
#include <cstring>

#include "kind_routines.h"

namespace molvane {
namespace {

void Compose(const BlendTable&, const FrameImages& images, const ComposeStep& step, const FrameFormat& format,
             std::uint8_t* out, std::int32_t firstRow, std::int32_t endRow) {
  // Not-a-number fails the comparison and shows the first image.
  const std::uint8_t* shown = step.progress >= 0.5 ? images.to : images.from;
  const ByteRange bytes = BytesOfRows(format, firstRow, endRow);
  if (shown) {
    std::memcpy(out + bytes.begin, shown + bytes.begin, bytes.end - bytes.begin);
  } else {
    std::memset(out + bytes.begin, 0, bytes.end - bytes.begin);
  }
}

}  // namespace

const KindRoutines kCutRoutines = {Compose, Compose, Compose, Compose};

}  // namespace molvane
