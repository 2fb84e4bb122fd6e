// The bad-mail folder: a post the board could not store is kept there, so
// nothing a caller or the module wrote is lost.
#pragma once

#include <string>

namespace nuvarion::board {

// The layouts of what the board keeps there, shared by the writers and
// `nuvarion applications`, which reads them back.
//
// Answers that reached no report begin "<heading> of <caller> on node <N>,
// not delivered to the sysop": kKeptReport before a NUVARION.TMP moved out
// of a node folder, kKeptTranscript before the board's own copy of the
// answers. A report left by a session that died names kEarlierCaller.
inline constexpr char kKeptReport[] = "The answers";
inline constexpr char kKeptTranscript[] = "The answers, as the board saw them,";
inline constexpr char kKeptHeadingEnd[] = ", not delivered to the sysop";
inline constexpr char kEarlierCaller[] = "an earlier caller";
// A post that could not be stored: these header lines, then its body.
inline constexpr char kKeptPostArea[] = "Area: ";
inline constexpr char kKeptPostSubject[] = "Subject: ";
inline constexpr char kKeptPostReason[] = "Not posted: ";

// Writes `contents` to a new file in `dir` (made when missing) under a name
// no other node can take at the same time, ending in `extension`. True with
// the file's path; false with a one-line reason.
bool KeepBadMail(const std::string& dir, const std::string& contents,
                 std::string& path, std::string& error,
                 const char* extension = ".msg");

}  // namespace nuvarion::board
