#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace Application {

// The user's place in the wizard, carried across the restart with
// administrator rights: the page and the choices made so far. It travels as
// one command-line argument, "--restart=" followed by name=value pairs
// joined by "&", every byte but letters, digits and "-._~" percent-encoded,
// so no shell, launcher or toolkit ever reads anything into it. Whoever
// starts the program may write that argument (also the root side of the
// launcher, for a user who is not root): the reader takes nothing but the
// fields below, each once and within its bounds, and the wizard checks the
// values again (a brand it knows, a device it lists) before using them.
struct RestartState {
  std::string FPage;                     // "Welcome", "TypeBrand" or "Device"; empty: Welcome
  std::optional<unsigned> FCategories;   // the data-type categories, bit n = category n (0..15)
  std::optional<bool> FFragmented;       // the reassembly of fragmented files
  std::string FBrand;                    // the camera brand's name
  std::string FDevice;                   // the chosen device's identifier or image file
  std::string FDestination;              // the destination folder, absolute
  // The real user id of the program that asked for the restart: with rights,
  // the files saved for that user are given to them, but only when the
  // launcher names the same user (see restartedUser).
  std::optional<unsigned> FUser;

  // Whether it says where the wizard was (anything but the user).
  bool holdsPlace() const {
    return !FPage.empty() || FCategories || FFragmented || !FBrand.empty() || !FDevice.empty() ||
           !FDestination.empty();
  }

  bool operator==(const RestartState&) const = default;
};

// Bounds of the fields and of the whole argument, in bytes after decoding.
inline constexpr std::size_t restartNameLimit = 256;
inline constexpr std::size_t restartPathLimit = 4096;
inline constexpr std::size_t restartArgumentLimit = 32 * 1024;

// "--restart=..." for the state.
std::string restartArgument(const RestartState& state);
// The state of one "--restart=..." argument; nothing when the argument is
// not one, or when anything in it is unknown, repeated, badly encoded or out
// of bounds (then the whole state is dropped: half a place is no place).
[[nodiscard]] std::optional<RestartState> parseRestartArgument(std::string_view argument);
// The state of the command line's one "--restart=..." argument; nothing
// without one, and nothing when there are two.
std::optional<RestartState> restartStateFromCommandLine(int argc, const char* const* argv);

}  // namespace Application
