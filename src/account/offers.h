// The download offers for the board's rules file and information file.
#pragma once

#include "module_base/config_keys.h"
#include "module_base/module.h"

namespace nuvarion {

// One offer: the key naming the file, the key of the question to ask, and
// the question asked when that key is missing.
struct OfferRow {
  const IniKey& file_key;
  const IniKey& ask_key;
  const char* default_prompt;
};

inline constexpr OfferRow kRulesOffer = {keys::kRulesFile, keys::kRulesAsk,
                                         "\x07"
                                         "Download BBS-rules : \x06"};
inline constexpr OfferRow kInfoOffer = {keys::kInfoFile, keys::kInfoAsk,
                                        "\x07"
                                        "Download BBS-InfoFile : \x06"};

// Offers the file the row's key names (a path or a wildcard pattern) when
// an ordinary file matches it, under a fresh header, and on yes has the host
// send it with menu function 32. A missing key does nothing; a file that is
// not there is logged and not offered.
void OfferFileDownload(Module& m, const OfferRow& row);

}  // namespace nuvarion
