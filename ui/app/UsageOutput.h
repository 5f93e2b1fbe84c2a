// The Output pane as the face of the flowchart editor's usage searches: their numbered lines go
// to the pane's log with file and cell, in a search session of the document's path.
#pragma once

// Installs the Output bar of the main frame as the searches' output.
void ZuInstallUsageOutput();
