// The XML library's memory: a cache of small freed blocks in front of the C
// library's heap. A parsed part is thousands of nodes, attributes and short
// texts made in a burst and freed in a burst; the heap's own per-thread cache
// holds only a few blocks of a size, and the rest go through its sorted bins
// with merging, on the way out and again on the way in. Here the blocks
// freed are kept by size class, up to a bound, and handed out again first.
//
// Each block is an ordinary block of the C library's heap, asked for with the
// largest size of its class: its class is read back from the size the heap
// reports for it, so a block needs no header, a kept block is still the
// heap's, and a block that came from malloc before the cache was installed
// (or after it was taken away) is freed the same way. Larger blocks go
// straight to the heap.
#pragma once

#include <cstddef>

// Blocks of up to this many bytes are kept: classes of 16 bytes, the first
// holding 24 (the heap's smallest block), the last kSmallXmlBlock.
constexpr size_t kSmallXmlBlock = 520;
constexpr size_t kXmlBlockClasses = (kSmallXmlBlock - 8) / 16;
// Freed blocks kept at most, in bytes of their classes: in one class and in
// all. Past them a freed block goes back to the heap.
constexpr size_t kMostKeptInClass = size_t(256) << 10;
constexpr size_t kMostKept = size_t(512) << 10;

// Makes the cache the XML library's allocator (its malloc, atomic malloc,
// realloc, free and strdup): the program calls it first thing, before the
// library runs. Under the address sanitizer it leaves the library's
// allocator as it is, so that every block freed is seen freed, and says so
// by returning false.
bool InstallXmlMemory();

// The allocator's functions. Each thread keeps blocks of its own, given
// back to the heap when the thread ends.
void* XmlMemoryAllocate(size_t size);
void* XmlMemoryResize(void* block, size_t size);
void XmlMemoryFree(void* block);
char* XmlMemoryDuplicate(const char* text);

// What the calling thread keeps: blocks, and bytes of their classes.
size_t XmlMemoryKeptBlocks();
size_t XmlMemoryKeptBytes();
// Gives every block the calling thread keeps back to the heap.
void ReleaseXmlMemory();

// Where the cache takes new blocks from: malloc, unless a test stands a
// function of its own in (null puts malloc back). Blocks it returns must be
// the C library heap's.
typedef void* (*XmlBlockSource)(size_t size);
void SetXmlBlockSource(XmlBlockSource source);
