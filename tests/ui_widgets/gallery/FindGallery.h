// The gallery windows of the search and file widgets (see FindGallery.cpp).
#pragma once

#include <string>
#include <vector>

class CWinAppEx2;

// Opens the window of a mode; false when the mode is none of these.
bool OpenFindGallery(CWinAppEx2& app, const std::string& mode, const std::vector<std::string>& args);
