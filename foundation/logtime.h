#pragma once
// The time and id prefix of a log line, "[Y-M-D h:m:s.ms][pid:tid]", in plain
// decimal. The local time of a second is worked out once per thread and second
// (the zone's rules are fixed for the process), so a line costs one clock reading.
#include <cstddef>

namespace ZT {

namespace LogTime {

// Room a prefix needs, in characters.
constexpr std::size_t kPrefixRoom = 80;

// Writes the prefix of the current moment and the calling thread to out (which
// holds kPrefixRoom characters); returns its length. No terminator is written.
std::size_t FormatLinePrefix(wchar_t* out);

} // namespace LogTime

} // namespace ZT
