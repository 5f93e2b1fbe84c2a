// The icons compiled into the program, by icon id: PNG images at one or more sizes (the files of
// ui/widgets/icons/png, drawn by its make_icons.py). Later parts of the user interface register
// icons of their own the same way.
#pragma once

#include "platform/Types.h"

#include <cstddef>
#include <vector>

struct CIconPng
{
    int size = 0;
    const unsigned char* data = nullptr;
    size_t length = 0;
};

// Every image of an icon id, smallest first; empty when the id is unknown.
std::vector<CIconPng> ZuIconPngs(UINT id);
// The image of exactly that size, else the smallest larger one, else the largest; none when the
// id is unknown.
const CIconPng* ZuFindIconPng(UINT id, int size);
// Adds an image (the bytes stay the caller's, for the life of the process).
void ZuRegisterIconPng(UINT id, int size, const unsigned char* data, size_t length);
