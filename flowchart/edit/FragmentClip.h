// The data of the clipboard format "CZuSDLFragment": a flowchart fragment written as an object
// with its run-time class (the new-class record: tag 0xFFFF, schema 1, the class name's length and
// the name), then the fragment's own archive.
#pragma once

#include "flowchart/model/ModelArchive.h"

#include <memory>
#include <vector>

constexpr const char* ZU_FRAGMENT_FORMAT = "CZuSDLFragment";
constexpr WORD ZU_FRAGMENT_SCHEMA = 1;

// Writes the fragment into out (growth step and archive buffer 4096 bytes). A failure leaves out
// empty and answers false: no data is offered for the format.
bool ZuWriteFragmentData(CZuSDLFragment& fragment, std::vector<BYTE>& out);
// Restores a fragment from the format's data; raises the framework's archive exception on data
// that is not a fragment record (badClass, badSchema) or ends early (endOfFile).
std::unique_ptr<CZuSDLFragment> ZuReadFragmentData(const BYTE* data, size_t size);
