// The class identifier of the test-only server module.
#pragma once

#include <objbase.h>

// {0C3A9D51-8E27-4B6F-A1D4-5E9B7C2F3A60}
DEFINE_GUID(CLSID_MolvaneTestServer, 0x0c3a9d51, 0x8e27, 0x4b6f, 0xa1, 0xd4, 0x5e, 0x9b, 0x7c, 0x2f, 0x3a,
            0x60);
