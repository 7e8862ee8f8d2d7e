#pragma once
// The bus's parity rule for the unit side. The simulated unit reaches the
// analyzer's code only through the unit API headers; the rule is header
// only, so this needs no library.
#include "nelvo/backend/core/bus_parity.h"
