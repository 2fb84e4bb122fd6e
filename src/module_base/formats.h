// The file formats the questionnaire reads besides its INI files: the host
// files in HostSystemDir and the codes of the sysop's welcome template. The
// sysop's check reads them from here, so it sees the files as a run does.
#pragma once

#include <cstddef>

#include "host/records.h"

namespace nuvarion {

// LIMITS.PRO: a plain run of 28-byte records; each begins with the level it
// belongs to (a little-endian word), then the two signed words the welcome
// text can show.
inline constexpr char kLimitsFileName[] = "LIMITS.PRO";
inline constexpr size_t kLimitsRecordSize = 28;
inline constexpr size_t kLimitsLevelOffset = 0;
inline constexpr size_t kLimitsTOffset = 2;
inline constexpr size_t kLimitsKOffset = 4;

// AKA.PRO: the board's own network address in its first 8 bytes.
inline constexpr char kAkaFileName[] = "AKA.PRO";
inline constexpr size_t kAkaAddressSize = host::NetAddress::kSize;

// The welcome template: a tilde and the byte after it form a code.
inline constexpr char kTemplateLead = '~';
inline constexpr char kCodeCallerName = 'N';
inline constexpr char kCodeSysopName = 'S';
inline constexpr char kCodeLevel = 'L';
inline constexpr char kCodeExpLevel = 'X';
inline constexpr char kCodeExpDate = 'E';
inline constexpr char kCodeLimitT = 'T';  // from LIMITS.PRO
inline constexpr char kCodeLimitK = 'K';  // from LIMITS.PRO
// Every code but the doubled lead (which writes one tilde), in that order.
inline constexpr char kTemplateCodes[] = {
    kCodeCallerName, kCodeSysopName, kCodeLevel,  kCodeExpLevel,
    kCodeExpDate,    kCodeLimitT,    kCodeLimitK, '\0'};

}  // namespace nuvarion
