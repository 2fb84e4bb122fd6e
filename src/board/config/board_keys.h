// The sections and keys of board.ini: the one list the board reads its
// settings by (board_config.cpp) and `nuvarion check` compares a board.ini
// against. Keys and the [Board] header are matched exactly, letter case
// included; an area section is "[Area N]" in any letter case.
#pragma once

#include <string_view>

namespace nuvarion::board {

enum class BoardSection { kBoard, kArea, kValidation, kFidoNet, kLink };

struct BoardKey {
  BoardSection section;
  const char* name;
  const char* fallback;  // the value the board takes when the key is not set
  // When the key is not read (misspelt, in the wrong section): does the
  // board then go wrong (an error), or only ignore the sysop's choice?
  bool unread_is_error;
  // What happens then, for the sysop: "welcome messages come ...".
  const char* unread_means;
};

inline constexpr char kBoardSectionName[] = "Board";
inline constexpr std::string_view kAreaSectionPrefix = "Area ";
inline constexpr std::string_view kValidationSectionPrefix = "Validation ";

namespace board_keys {

inline constexpr BoardKey kSysopName{BoardSection::kBoard, "SysopName", "Sysop",
                                     true,
                                     "the sysop is called \"Sysop\": welcome "
                                     "messages come \"From: Sysop\" and a "
                                     "caller may take the sysop's own name"};
inline constexpr BoardKey kNodes{BoardSection::kBoard, "Nodes", "1", true,
                                 "the board serves node 1 only"};
inline constexpr BoardKey kLog{BoardSection::kBoard, "Log", "system.log", false,
                               "the log is written to system.log"};
inline constexpr BoardKey kTextDir{BoardSection::kBoard, "TextDir", "text",
                                   false, "screens are taken from text/"};
inline constexpr BoardKey kPexDir{BoardSection::kBoard, "PexDir", "pex", false,
                                  "companion modules are taken from pex/"};
inline constexpr BoardKey kBadMailDir{
    BoardSection::kBoard, "BadMailDir", "badmail", false,
    "posts that cannot be stored are kept in badmail/"};
inline constexpr BoardKey kIdleSeconds{
    BoardSection::kBoard, "IdleSeconds", "300", false,
    "a caller who types nothing is let go after 300 seconds"};
inline constexpr BoardKey kLockWaitSeconds{
    BoardSection::kBoard, "LockWaitSeconds", "30", false,
    "a lock another program holds is waited for 30 seconds"};
inline constexpr BoardKey kNewCallersPerHour{
    BoardSection::kBoard, "NewCallersPerHour", "3", false,
    "one address may make 3 new callers an hour at --logon"};
inline constexpr BoardKey kPasswordTries{
    BoardSection::kBoard, "PasswordTries", "5", false,
    "5 wrong passwords in a row for a name, or from an address, close its "
    "logons for LockoutMinutes"};
inline constexpr BoardKey kLockoutMinutes{
    BoardSection::kBoard, "LockoutMinutes", "15", false,
    "logons closed after wrong passwords open again after 15 minutes"};
inline constexpr BoardKey kDenyNames{
    BoardSection::kBoard, "DenyNames", "", false,
    "no names are turned away by pattern at --logon"};
inline constexpr BoardKey kValidation{
    BoardSection::kBoard, "Validation", "sysop", false,
    "finished applications wait for the sysop"};
inline constexpr BoardKey kAbandonedDays{
    BoardSection::kBoard, "AbandonedDays", "30", false,
    "incomplete applications are removed after 30 days"};
inline constexpr BoardKey kApplicationCommand{
    BoardSection::kBoard, "ApplicationCommand", "", false,
    "no program is run for a new application"};
inline constexpr BoardKey kLanguage{
    BoardSection::kBoard, "Language", "English", false,
    "the board's own language is called English"};
inline constexpr BoardKey kLanguageDir{
    BoardSection::kBoard, "LanguageDir", "languages", false,
    "the board's texts for each language are taken from languages/"};
inline constexpr BoardKey kPresetLevel{BoardSection::kValidation, "Level",
                                       nullptr, true,
                                       "the board refuses the preset"};
inline constexpr BoardKey kPresetExpiresDays{
    BoardSection::kValidation, "ExpiresDays", "0", false,
    "an approval with this preset sets no expiry"};
inline constexpr BoardKey kPresetNote{BoardSection::kValidation, "Note", "",
                                      false, "the preset has no note"};
inline constexpr BoardKey kGroup{
    BoardSection::kBoard, "Group", "", true,
    "the board's files are made for their owner alone (0600), so nodes that "
    "run as other users cannot open them"};
inline constexpr BoardKey kDoorCallersLogOn{
    BoardSection::kBoard, "DoorCallersLogOn", "no", false,
    "a record made by `nuvarion door` cannot be used at --logon"};
inline constexpr BoardKey kAreaName{BoardSection::kArea, "Name", nullptr, false,
                                    "the area is called by its section header"};
inline constexpr BoardKey kAreaKind{
    BoardSection::kArea, "Kind", "local", true,
    "the area is a local one: netmail and echomail posted "
    "there are refused"};
inline constexpr BoardKey kAreaBase{BoardSection::kArea, "Base", nullptr, true,
                                    "the board refuses the area"};
// FidoNet (fidonet_config.h).
inline constexpr BoardKey kAreaTag{
    BoardSection::kArea, "Tag", "", true,
    "the area has no tag: ftn scan and ftn toss leave it out"};
inline constexpr BoardKey kAreaOrigin{
    BoardSection::kArea, "Origin", "", false,
    "echo posts carry the area's name in their origin line"};
inline constexpr BoardKey kAreaLinks{
    BoardSection::kArea, "Links", "", true,
    "the area is exchanged with no other board"};
inline constexpr BoardKey kInbound{BoardSection::kFidoNet, "Inbound", "inbound",
                                   true,
                                   "ftn toss reads packets from inbound/"};
inline constexpr BoardKey kOutbound{BoardSection::kFidoNet, "Outbound",
                                    "outbound", true,
                                    "ftn scan writes packets to outbound/"};
inline constexpr BoardKey kBadPackets{
    BoardSection::kFidoNet, "BadPackets", "inbound/bad", false,
    "packets ftn toss refuses are kept in inbound/bad/"};
inline constexpr BoardKey kPacketPassword{
    BoardSection::kLink, "PacketPassword", "", true,
    "the link's packets are taken and written without a password"};
inline constexpr BoardKey kBinkpPassword{
    BoardSection::kLink, "BinkpPassword", "", false,
    "the link has no binkp session password of the board's own"};

}  // namespace board_keys

inline constexpr const BoardKey* kBoardKeys[] = {
    &board_keys::kSysopName,
    &board_keys::kNodes,
    &board_keys::kLog,
    &board_keys::kTextDir,
    &board_keys::kPexDir,
    &board_keys::kBadMailDir,
    &board_keys::kIdleSeconds,
    &board_keys::kLockWaitSeconds,
    &board_keys::kNewCallersPerHour,
    &board_keys::kPasswordTries,
    &board_keys::kLockoutMinutes,
    &board_keys::kDenyNames,
    &board_keys::kValidation,
    &board_keys::kAbandonedDays,
    &board_keys::kApplicationCommand,
    &board_keys::kLanguage,
    &board_keys::kLanguageDir,
    &board_keys::kPresetLevel,
    &board_keys::kPresetExpiresDays,
    &board_keys::kPresetNote,
    &board_keys::kGroup,
    &board_keys::kDoorCallersLogOn,
    &board_keys::kAreaName,
    &board_keys::kAreaKind,
    &board_keys::kAreaBase,
    &board_keys::kAreaTag,
    &board_keys::kAreaOrigin,
    &board_keys::kAreaLinks,
    &board_keys::kInbound,
    &board_keys::kOutbound,
    &board_keys::kBadPackets,
    &board_keys::kPacketPassword,
    &board_keys::kBinkpPassword,
};

// True for "[Area N]" headers as the board takes them (any letter case,
// something after "Area ").
bool IsAreaSection(std::string_view section);

// True for "[Validation NAME]" headers (any letter case, a name after it).
bool IsValidationSection(std::string_view section);

// The key of `section` named exactly `name`, or nullptr.
const BoardKey* FindBoardKey(BoardSection section, std::string_view name);

}  // namespace nuvarion::board
