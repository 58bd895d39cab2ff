// The one media type the output pin offers, and the tests a proposed type must
// pass, as small functions of their own.
#pragma once

#include <dshow.h>
#include <windows.h>

namespace molvane {

// Fills a zeroed VIDEOINFO for width x height, 24-bit BI_RGB, bottom row first
// (positive height), with the given average time per frame.
void FillOfferedVideoInfo(VIDEOINFO* format, LONG width, LONG height, REFERENCE_TIME averageTimePerFrame);

// S_OK when the proposal is a fixed-size 24-bit RGB video type with a
// VIDEOINFOHEADER block of uncompressed RGB (BI_RGB) and exactly width x height;
// E_INVALIDARG otherwise. Another format type, or a missing or short block, is
// refused before any of the block's fields is read.
HRESULT CheckProposedType(const AM_MEDIA_TYPE& proposal, LONG width, LONG height);

// The VIDEOINFOHEADER of a type, or null when its block cannot hold one.
const VIDEOINFOHEADER* VideoInfoHeaderOf(const AM_MEDIA_TYPE& type);

}  // namespace molvane
