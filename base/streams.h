// Everything of our DirectShow base classes in one include.
#pragma once

#include <dshow.h>
#include <windows.h>

#include "critsec.h"
#include "enum_media_types.h"
#include "enum_pins.h"
#include "event.h"
#include "filter.h"
#include "media_type.h"
#include "pin.h"
#include "reftime.h"
#include "source.h"
#include "source_stream.h"
#include "thread.h"
#include "unknown.h"
