// Where each field sits in the drop files door programs read, as line
// numbers counted from 1 the way the formats' documents count them. The
// board writes DOOR.SYS and DOOR32.SYS for its companion modules and reads
// all three when it runs as another board's door; both go by this table.
#pragma once

namespace nuvarion::board::drop_layout {

// DOOR32.SYS, revision 1.
inline constexpr int kDoor32Lines = 11;
inline constexpr int kDoor32CommType = 1;    // 0 local, 1 serial, 2 telnet
inline constexpr int kDoor32CommHandle = 2;  // for type 2 an inherited socket
inline constexpr int kDoor32Baud = 3;
inline constexpr int kDoor32Software = 4;
inline constexpr int kDoor32RecordNumber = 5;
inline constexpr int kDoor32RealName = 6;
inline constexpr int kDoor32Alias = 7;
inline constexpr int kDoor32Level = 8;
inline constexpr int kDoor32MinutesLeft = 9;
inline constexpr int kDoor32Emulation =
    10;  // 0 ASCII, 1 ANSI, 2 Avatar, 3 RIP, 4 max
inline constexpr int kDoor32Node = 11;

// DOOR.SYS, the GAP layout of 31 lines (later hosts add more after them).
inline constexpr int kDoorSysLines = 31;
inline constexpr int kDoorSysComPort = 1;  // "COM0:" is local
inline constexpr int kDoorSysBaud = 2;
inline constexpr int kDoorSysDataBits = 3;
inline constexpr int kDoorSysNode = 4;
inline constexpr int kDoorSysDteRate = 5;
inline constexpr int kDoorSysScreen = 6;  // 6-9: screen, printer, bell, alarm
inline constexpr int kDoorSysFullName = 10;
inline constexpr int kDoorSysCity = 11;
inline constexpr int kDoorSysHomePhone = 12;
inline constexpr int kDoorSysDataPhone = 13;
inline constexpr int kDoorSysPassword = 14;
inline constexpr int kDoorSysLevel = 15;
inline constexpr int kDoorSysCalls = 16;
inline constexpr int kDoorSysLastCall = 17;
inline constexpr int kDoorSysSecondsLeft = 18;
inline constexpr int kDoorSysMinutesLeft = 19;
inline constexpr int kDoorSysGraphics = 20;  // GR ANSI, NG none, 7E 7-bit, RIP
inline constexpr int kDoorSysPageLength = 21;
inline constexpr int kDoorSysExpert = 22;
inline constexpr int kDoorSysConferences = 23;
inline constexpr int kDoorSysConference = 24;
inline constexpr int kDoorSysExpiry = 25;
inline constexpr int kDoorSysRecordNumber = 26;
inline constexpr int kDoorSysProtocol = 27;
inline constexpr int kDoorSysUploads = 28;
inline constexpr int kDoorSysDownloads = 29;
inline constexpr int kDoorSysKbToday = 30;
inline constexpr int kDoorSysKbLimit = 31;

// DORINFO1.DEF (DORINFOn.DEF for node n), 13 lines.
inline constexpr int kDorinfoLines = 13;
inline constexpr int kDorinfoBoardName = 1;
inline constexpr int kDorinfoSysopFirst = 2;
inline constexpr int kDorinfoSysopLast = 3;
inline constexpr int kDorinfoComPort = 4;  // "COM0" is local
inline constexpr int kDorinfoBaud = 5;     // "BAUD BAUD,N,8,1"
inline constexpr int kDorinfoNetwork = 6;
inline constexpr int kDorinfoFirstName = 7;
inline constexpr int kDorinfoLastName = 8;
inline constexpr int kDorinfoCity = 9;
inline constexpr int kDorinfoGraphics = 10;  // 0 ASCII, 1 ANSI
inline constexpr int kDorinfoLevel = 11;
inline constexpr int kDorinfoMinutesLeft = 12;
inline constexpr int kDorinfoFossil = 13;

}  // namespace nuvarion::board::drop_layout
