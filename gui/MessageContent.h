#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>

// What a message window shows: its text, caption, buttons (EMessageFlag) and
// labels of their own for some buttons (flag to text).
struct MessageContent {
  std::wstring FMessage;
  std::wstring FCaption;
  unsigned FFlags = 0;
  std::map<unsigned, std::wstring> FButtonLabels;
  bool operator==(const MessageContent&) const = default;
};

// Asked while a message window is up, for a question whose grounds may change
// behind it: what it should show now, or the answer that ends it because what
// it asked about is over. Neither: it stays as it is.
struct MessageFollowUp {
  std::optional<MessageContent> FContent;
  std::optional<int> FEndAnswer;
};
using MessageFollower = std::function<MessageFollowUp()>;
