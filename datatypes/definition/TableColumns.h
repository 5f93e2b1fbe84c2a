// Named values from the key columns of record tables (the descriptor's table-column operation).
#pragma once

#include "datatypes/model/DTDKinds.h"

// Installs the table-column body into the layer hooks (also done at start-up).
void ZuInstallTableColumns();
