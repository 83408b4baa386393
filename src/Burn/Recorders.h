#pragma once

#include <string>

namespace Burn {

class RecorderInfo;

// The disc recorders the burn window lists and watches: each one's media
// state, name and variables come through its RecorderInfo. The wizard keeps
// one RecorderList; tests give their own. GUI thread only.
class Recorders {
public:
  // Reads the machine's recorders again and replaces every entry: pointers
  // taken before are gone.
  virtual void rebuild() = 0;
  virtual int count() const = 0;
  // Null outside 0 .. count() - 1.
  virtual RecorderInfo* recorder(int index) const = 0;
  // Null for an id the list does not have (a recorder unplugged and listed
  // again since).
  virtual RecorderInfo* recorderById(const std::string& id) const = 0;

protected:
  ~Recorders() = default;
};

}  // namespace Burn
