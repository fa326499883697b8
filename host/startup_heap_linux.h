// The heap while the program starts. Start-up touches a few thousand fresh
// pages of memory (the QML objects of the first screen, its texts and fonts,
// the window's backing store), and on a virtual machine each fresh 4 KiB
// page costs a fault of 10 µs or more. Laying that memory on huge pages,
// where the kernel offers them on request, turns most of those faults into
// a few: the heap is grown once ahead, that region is marked for huge pages,
// and until start-up ends every thread allocates there, large blocks too.
// A thread of its own faults in the part start-up fills while the main
// thread gets on. A kernel without huge pages simply ignores the request.
#pragma once

namespace wendlemark {

// Before anything else in main: one allocation arena for all threads (for
// the process's whole life: glibc fixes the number of arenas when a second
// thread first allocates), the heap grown ahead and marked, large blocks
// taken from it rather than mapped one by one, and about 12 MiB of it
// faulted in ahead on a thread of its own.
void prepareStartupHeap();

// Once the application is shown (or start-up stopped): the heap grows,
// shrinks and maps large blocks with glibc's default sizes again; the map
// threshold no longer moves by itself, as glibc's does once a program has
// set it.
void releaseStartupHeap();

}  // namespace wendlemark
