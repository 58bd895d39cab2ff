// Describes a built graph the way a graph editor shows it: filters, their pins, each
// connection's media type and the allocator properties at each input pin.
#pragma once

#include <dshow.h>
#include <windows.h>

#include <string>

namespace molvane::render {

std::string DescribeGraph(IFilterGraph* graph);
std::string DescribeMediaType(const AM_MEDIA_TYPE& type);

}  // namespace molvane::render
