#include "MessageButtons.h"

std::vector<MessageButton> messageButtons(unsigned flags) {
  static const struct {
    EMessageFlag flag;
    const char* key;
  } order[] = {
      {mfYes, "MessageBox.Yes"},
      {mfNo, "MessageBox.No"},
      {mfOk, "MessageBox.Ok"},
      {mfCancel, "MessageBox.Cancel"},
  };
  std::vector<MessageButton> buttons;
  int id = messageFirstButtonId;
  for (const auto& b : order) {
    if ((flags & b.flag) == 0) continue;
    const bool focused = (b.flag == mfNo && (flags & mfNoDefault) != 0) ||
                         (b.flag == mfCancel && (flags & mfCancelDefault) != 0);
    buttons.push_back({id++, b.flag, b.key, focused, false});
  }
  const auto has = [&](EMessageFlag flag) { return (flags & flag) != 0; };
  const EMessageFlag escape = has(mfCancel) ? mfCancel
                              : has(mfNo)   ? mfNo
                              : buttons.size() == 1 && has(mfOk) ? mfOk
                                                                 : EMessageFlag{};
  for (MessageButton& b : buttons) b.FEscape = b.FFlag == escape;
  return buttons;
}
