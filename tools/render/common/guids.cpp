// Defines the GUIDs that the public header declares, once for the whole program.
#include <initguid.h>

#include "molvane.h"
