#pragma once

#include <QtGlobal>

// Buffers of megabytes that are about to be filled (a large map's bytes as
// read, its text decoded) are asked to be backed by large pages where the
// system offers them. Filling fresh memory otherwise costs a page fault
// every 4 KiB, and on some virtual machines those faults are most of the
// time it takes to open a large map. Smaller buffers are left alone; the
// advice changes nothing but speed.
void advisefilling(void *data, qint64 bytes);
