// Small blocks kept per thread in free lists by size: the objects that decoding makes and
// releases by the thousand (values of the data-type system, nodes of the decode trees) take
// their memory from here through their class's operator new and delete. A message decoded
// after another thus makes and releases its objects without a heap allocation each, while
// every object stays an ordinary one owned as before: taking it out of a decoded tree, keeping
// it past the tree or deleting it on another thread needs nothing special (the block goes to the
// lists of the thread that deletes it). The lists keep a bounded number of blocks per size;
// blocks past the bound, larger objects and the lists left when a thread ends go back to the
// heap. Under AddressSanitizer a kept block is poisoned, so a use of a released object is still
// reported.
#pragma once

#include <cstddef>
#include <cstdint>

// A block of at least size bytes (never null; raises std::bad_alloc).
void* ZuAllocPooledBlock(size_t size);
// Gives back a block of ZuAllocPooledBlock with the size it was asked for.
void ZuFreePooledBlock(void* block, size_t size) noexcept;

// Blocks that keep their own size: the storage of container arrays, whose owners free them
// without it. The block aligns like operator new; null when memory runs out.
void* ZuAllocSizedBlock(size_t bytes) noexcept;
// Gives back a block of ZuAllocSizedBlock (null does nothing).
void ZuFreeSizedBlock(void* block) noexcept;

// The calling thread's counts: blocks handed out from the lists, blocks taken from the heap,
// blocks kept in the lists now.
struct CZuBlockPoolStats
{
    uint64_t reused = 0;
    uint64_t fromHeap = 0;
    uint64_t kept = 0;
};
CZuBlockPoolStats ZuGetBlockPoolStats();
// Turns the calling thread's lists off (every block then comes from the heap and goes back to
// it) or on again; answers the former state. Tests compare decodes with and without the lists.
bool ZuSetBlockPoolEnabled(bool enabled);
