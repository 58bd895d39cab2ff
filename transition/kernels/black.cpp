// Black: every byte of every frame zero, whatever the images and the progress. The
// same at both precisions: one block fill of the rows, its own reference.
#include <cstring>

#include "kind_routines.h"

namespace molvane {
namespace {

void Compose(const BlendTable&, const FrameImages&, const ComposeStep&, const FrameFormat& format,
             std::uint8_t* out, std::int32_t firstRow, std::int32_t endRow) {
  const ByteRange bytes = BytesOfRows(format, firstRow, endRow);
  std::memset(out + bytes.begin, 0, bytes.end - bytes.begin);
}

}  // namespace

const KindRoutines kBlackRoutines = {Compose, Compose, Compose, Compose};

}  // namespace molvane
