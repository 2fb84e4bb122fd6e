#pragma once

namespace nuvarion {

// The program's name and version; the fifth character of the version is the
// code page 437 sharp s (0xE1).
inline constexpr char ModuleName[] = "Nuvarion";
inline constexpr char ModuleVersion[] =
    "2.20\xE1"
    "1";

}  // namespace nuvarion
