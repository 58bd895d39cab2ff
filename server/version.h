// The module's version, as its version resource reports it.
#pragma once

#define MOLVANE_VERSION_MAJOR 1
#define MOLVANE_VERSION_MINOR 0
#define MOLVANE_VERSION_PATCH 0
#define MOLVANE_VERSION_BUILD 0
#define MOLVANE_VERSION_TEXT "1.0.0.0"
