// The show file's signature in the platform's table of check bytes
// (HKEY_CLASSES_ROOT\Media Type\{stream}\{subtype}): IGraphBuilder::RenderFile and
// players read a file's first bytes, find "# molvane" (after a UTF-8 byte order mark
// or not), and create the filter the entry names as the file's source.
//
// The table of extensions (Media Type\Extensions) is left alone: Wine's graph, on
// finding an extension there, opens the file with its own File Source (Async.) whatever
// source the entry names, and never reads the check bytes.
#pragma once

#include <windows.h>

// Writes the signature's entry with the filter's class as its source filter, and
// removes the .molvane extension entry an earlier version wrote when it names the filter.
HRESULT RegisterShowFileSignature();
// Removes both entries where they name the filter; another program's claim stays.
// S_OK when there is nothing to remove.
HRESULT UnregisterShowFileSignature();
