#pragma once

#include <QtGlobal>

// Grows the C library's heap once, ahead, by a stretch the system is asked
// to back with large pages, and keeps blocks of up to 32 MiB in the heap.
// Call first thing in main, before any thread starts. False where it
// changes nothing: other C libraries or systems, or a heap replaced by a
// checking tool.
bool setuplargepageheap();

// Has the kernel back, on a thread of its own, up to bytes of the stretch
// setuplargepageheap() grew, as if written, without touching what is in it:
// the memory a large map is read into is then there when the reading
// needs it, made while the window is being set up. Nothing where the system
// cannot do it, or when the heap was not set up.
void prefaultheap(qint64 bytes);
