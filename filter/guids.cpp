// The one place that defines the identifiers of the public header.
#include <initguid.h>

#include "molvane.h"
