// The layers of the data-type system (encoding, text, checking and description, samples, script
// access) plug their operation bodies into the model's operation table. The table installs them
// all on its first use, so every program that uses a descriptor or a value has every layer.
#pragma once

void ZuInstallDataTypeLayers();
