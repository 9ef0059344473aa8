#pragma once
// The type of a path on this machine. Above platform/ a path is only a value handed on to
// the platform services: nothing there reaches the file system itself, and <filesystem> is
// out of reach there (see core/forbidden.hpp); this header opens the door for the type.
#pragma push_macro("QUIRVA_PLATFORM_DOOR")
#undef QUIRVA_PLATFORM_DOOR
#define QUIRVA_PLATFORM_DOOR 1
#include <filesystem>
#pragma pop_macro("QUIRVA_PLATFORM_DOOR")

namespace quirva {

using Path = std::filesystem::path;

}  // namespace quirva
