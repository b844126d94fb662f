#pragma once

// Grows the C library's heap once, ahead, by a stretch the system is asked
// to back with large pages, and keeps blocks of up to 32 MiB in the heap.
// Call first thing in main, before any thread starts. False where it
// changes nothing: other C libraries or systems, or a heap replaced by a
// checking tool.
bool setuplargepageheap();
