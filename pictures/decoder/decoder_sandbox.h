// The decoder's sandbox: resource limits and a system call filter put in place before it reads
// a byte of the picture, so a fault in a decoding library can do nothing but end the decoder.
#pragma once

#include <cstdint>

// Limits processor time, file size, open files and address space (to what the process maps
// now plus `bytes`), each within the hard limit it was started with when that is lower, forbids
// gaining privileges, and installs the filter: reading, seeking and fstat on its descriptors,
// receiving its files on its socket, writing to standard output and error, sizing the canvas block,
// mapping memory without execution, lowering its own limits and ending. No call that takes a path
// is allowed. False when any of it failed.
bool EnterDecoderSandbox(std::int64_t bytes, int cpuSeconds);
// Lowers the address space limit to what the process mapped on entry plus `bytes`, or keeps it
// when it is lower already.
bool LowerDecoderMemory(std::int64_t bytes);
