// The one media type the output pin offers, and the tests a proposed type must
// pass, as small functions of their own.
#pragma once

#include <dshow.h>
#include <windows.h>

#include "frame_format.h"
#include "media_type.h"

namespace molvane {

// The subtype of a frame format: MEDIASUBTYPE_RGB24 or MEDIASUBTYPE_RGB32.
const GUID& SubtypeOf(const FrameFormat& frame);

// Fills a zeroed VIDEOINFO for the frame format, BI_RGB, bottom row first (positive
// height), biSizeImage the frame's bytes, with the given average time per frame.
void FillOfferedVideoInfo(VIDEOINFO* format, const FrameFormat& frame, REFERENCE_TIME averageTimePerFrame);

// The whole type the pin offers for a frame format at an interval: video, the
// format's RGB subtype, FORMAT_VideoInfo with a VIDEOINFO block, fixed-size samples
// of one frame; the type's pUnk is left as it is. E_OUTOFMEMORY without a block.
HRESULT FillOfferedType(CMediaType* type, const FrameFormat& frame, REFERENCE_TIME averageTimePerFrame);

// S_OK when the proposal is a fixed-size video type of the frame's subtype with a
// VIDEOINFOHEADER block of uncompressed RGB (BI_RGB) and exactly the frame's width
// and height; E_INVALIDARG otherwise. Another format type, or a missing or short
// block, is refused before any of the block's fields is read.
HRESULT CheckProposedType(const AM_MEDIA_TYPE& proposal, const FrameFormat& frame);

// The VIDEOINFOHEADER of a type, or null when its block cannot hold one.
const VIDEOINFOHEADER* VideoInfoHeaderOf(const AM_MEDIA_TYPE& type);

}  // namespace molvane
