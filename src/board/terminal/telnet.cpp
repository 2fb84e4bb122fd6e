#include "board/terminal/telnet.h"

#include <tuple>

namespace nuvarion::board {
namespace {

using namespace telnet;

// The options the board is willing to have on, per side.
bool LocalSupported(uint8_t option) {
  return option == kOptBinary || option == kOptEcho || option == kOptSga;
}
bool RemoteSupported(uint8_t option) {
  return option == kOptBinary || option == kOptSga || option == kOptNaws;
}

void Send(std::string& reply, uint8_t verb, uint8_t option) {
  reply += static_cast<char>(kIac);
  reply += static_cast<char>(verb);
  reply += static_cast<char>(option);
}

}  // namespace

TelnetDecoder::TelnetDecoder() = default;

std::string TelnetDecoder::Greeting() {
  std::string out;
  for (uint8_t option : {kOptEcho, kOptSga}) {
    local_[option].asked = true;
    Send(out, kWill, option);
  }
  for (uint8_t option : {kOptSga, kOptNaws}) {
    remote_[option].asked = true;
    Send(out, kDo, option);
  }
  return out;
}

// Each side answers a request only when it changes something, and never
// answers an answer: that keeps two implementations from looping (RFC 854,
// "general considerations").
void TelnetDecoder::Negotiate(uint8_t verb, uint8_t option,
                              std::string& reply) {
  const bool local = verb == kDo || verb == kDont;
  const bool want = verb == kDo || verb == kWill;
  Option& o = local ? local_[option] : remote_[option];
  const bool supported =
      local ? LocalSupported(option) : RemoteSupported(option);
  if (o.asked) {
    // The answer to our own request: agreement or refusal, nothing to say.
    o.asked = false;
    o.on = want && supported;
    if (want && !supported) Send(reply, local ? kWont : kDont, option);
    return;
  }
  if (want == o.on) return;
  if (want && !supported) {
    Send(reply, local ? kWont : kDont, option);
    return;
  }
  o.on = want;
  Send(reply, local ? (want ? kWill : kWont) : (want ? kDo : kDont), option);
}

std::string TelnetDecoder::StartBinary() {
  std::string out;
  started_local_binary_ = !local_[kOptBinary].on && !local_[kOptBinary].asked;
  if (started_local_binary_) {
    local_[kOptBinary].asked = true;
    Send(out, kWill, kOptBinary);
  }
  started_remote_binary_ =
      !remote_[kOptBinary].on && !remote_[kOptBinary].asked;
  if (started_remote_binary_) {
    remote_[kOptBinary].asked = true;
    Send(out, kDo, kOptBinary);
  }
  return out;
}

bool TelnetDecoder::binary_pending() const {
  return local_[kOptBinary].asked || remote_[kOptBinary].asked;
}

// Each side stops binary transmission as soon as it asks to (RFC 856); the
// other side's answer is then an answer, not a request.
std::string TelnetDecoder::EndBinary() {
  std::string out;
  for (auto [started, option, verb] :
       {std::tuple{&started_local_binary_, &local_[kOptBinary], kWont},
        std::tuple{&started_remote_binary_, &remote_[kOptBinary], kDont}}) {
    if (!*started) continue;
    *started = false;
    if (!option->on && !option->asked) continue;  // refused, or turned off
    option->on = false;
    option->asked = true;
    Send(out, verb, kOptBinary);
  }
  return out;
}

// Past five bytes only the count goes on, so that a longer one is no NAWS.
void TelnetDecoder::TakeSubByte(uint8_t b) {
  if (sub_size_ < 5) sub_[sub_size_] = b;
  if (sub_size_ <= 5) ++sub_size_;
}

void TelnetDecoder::Feed(std::string_view in, std::string& data,
                         std::string& reply) {
  for (char ch : in) {
    const auto b = static_cast<uint8_t>(ch);
    switch (state_) {
      case State::kData:
        if (b == kIac) {
          state_ = State::kIac;
          break;
        }
        if (after_cr_ && !(keep_line_ends_ && remote_[kOptBinary].on) &&
            (b == 0 || (b == '\n' && !keep_line_ends_))) {
          after_cr_ = false;
          break;
        }
        after_cr_ = b == '\r';
        data += ch;
        break;
      case State::kIac:
        if (b == kIac) {
          after_cr_ = false;
          data += ch;
          state_ = State::kData;
        } else if (b >= kWill && b <= kDont) {
          verb_ = b;
          state_ = State::kVerb;
        } else if (b == kSb) {
          state_ = State::kSub;
          sub_size_ = 0;
        } else {
          // NOP, data mark, break, interrupt, AYT, erase, go-ahead, a stray
          // SE or a byte that is no command: nothing the caller typed.
          state_ = State::kData;
        }
        break;
      case State::kVerb:
        Negotiate(verb_, b, reply);
        state_ = State::kData;
        break;
      case State::kSub:
        if (b == kIac) {
          state_ = State::kSubIac;
        } else {
          TakeSubByte(b);
        }
        break;
      case State::kSubIac:
        // IAC SE ends the subnegotiation; IAC IAC is a data byte inside it.
        if (b == kSe) {
          // NAWS: width and height, 16 bits each, high byte first.
          if (sub_size_ == 5 && sub_[0] == kOptNaws) {
            window_rows_ = sub_[3] << 8 | sub_[4];
          }
          state_ = State::kData;
        } else {
          TakeSubByte(b);
          state_ = State::kSub;
        }
        break;
    }
  }
}

std::string TelnetEscape(std::string_view out, bool binary) {
  std::string escaped;
  escaped.reserve(out.size() + 8);
  for (size_t i = 0; i < out.size(); ++i) {
    const auto b = static_cast<uint8_t>(out[i]);
    escaped += out[i];
    if (b == kIac) {
      escaped += out[i];
    } else if (b == '\r' && !binary &&
               (i + 1 == out.size() || out[i + 1] != '\n')) {
      escaped += '\0';
    }
  }
  return escaped;
}

}  // namespace nuvarion::board
