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
    buttons.push_back({id++, b.flag, b.key, b.flag == mfNo && (flags & mfNoDefault) != 0});
  }
  return buttons;
}
