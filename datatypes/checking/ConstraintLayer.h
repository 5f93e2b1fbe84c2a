// Installs every body of the constraint layer into the data-type layer hooks: checking and
// conforming, descriptions, hashes, table columns and the descriptors of script VARIANTs. Each
// part also installs itself at static initialisation when its object file is linked; a program
// calls this once at start-up to be sure all are linked and installed.
#pragma once

void ZuInstallConstraintLayer();
