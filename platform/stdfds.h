#pragma once
// The standard descriptors of a program that was started with some of them
// closed: the next file it opens would take such a number, and whatever it
// later prints or logs would land in that file (or in a display connection).
namespace platform {

// Opens each of descriptors 0, 1 and 2 that is closed on /dev/null: 0 and 1
// read-only, so that printing a result still fails, 2 write-only, so that
// messages vanish. Call first thing in main, before anything opens a file.
// False when /dev/null cannot be opened.
bool OpenClosedStandardDescriptors();

// A write to a pipe whose reader has gone fails with EPIPE instead of ending
// the process with SIGPIPE, from now on for the whole process (and for
// programs it starts later).
void IgnoreBrokenPipes();

} // namespace platform
