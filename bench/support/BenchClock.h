#pragma once

// The clocks the benchmarks time with, in seconds from an arbitrary start;
// only differences mean anything.

// Real time, never set back.
double benchWallSeconds();

// CPU time of the calling thread: on a shared machine it leaves out the
// turns of other processes.
double benchThreadCpuSeconds();

// CPU time of the whole process, every thread of it, user and system.
double benchProcessCpuSeconds();
