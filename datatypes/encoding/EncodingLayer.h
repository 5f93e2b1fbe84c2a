// The encoding layer of the data-type system: wire and generic encoding, the decode entry.
#pragma once

// Installs the layer's operation bodies (also done when the program starts).
void ZuInstallEncodingLayer();
