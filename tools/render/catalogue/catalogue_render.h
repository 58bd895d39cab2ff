// The catalogue of the kinds: each kind's frames at 0, 25, 50, 75 and 100 % of a
// transition between two pictures (or the built-in pair), taken from the filter through
// the graph every render runs, drawn on one PNG sheet.
#pragma once

#include <wincodec.h>
#include <windows.h>

#include <string>

#include "render_request.h"
#include "render_session.h"

namespace molvane::render {

// The most bytes a catalogue sheet may take in memory (it is encoded from memory too).
constexpr unsigned long long kLargestCatalogueBytes = 256ULL << 20;

// A row for each of the request's kinds, in their order, through the opened session,
// into request.cataloguePath (written whole or not at all). On success *report holds the
// summary; on failure *error holds one line.
HRESULT RenderCatalogue(IWICImagingFactory* factory, RenderSession* session, const RenderRequest& request,
                        std::string* report, std::string* error);

}  // namespace molvane::render
