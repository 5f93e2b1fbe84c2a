// Named values from the key columns of record tables (the descriptor's table-column operation).
#pragma once

#include "datatypes/model/DTDKinds.h"

// The body of CZuDTD::CheckTableColumn is defined here.
