#pragma once
// The C allocator's habits for a program that runs for weeks: few arenas,
// large blocks always mapped on their own (so that freeing them hands them
// back), and free memory returned after a burst of work.
namespace veltrane {

// Once at start, before other threads run.
void tune_allocator();
// Hands memory freed since the last call back to the system.
void release_free_memory();

}  // namespace veltrane
