// Defines the identifiers declared by the widl-generated header, once.
#include <windows.h>

#include <initguid.h>

#include "BV_InfoTip_h.h"
