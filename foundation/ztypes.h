#pragma once
// The foundation's text and count types.
#include <cstddef>
#include <string>

typedef wchar_t ZChar;
typedef std::wstring ZString;
typedef std::size_t zint;
