// The program vx5: the recovery wizard.
#include "VX5App.h"
#include "discrec/DiscRecPlatform.h"
#include "linux/discrec/LibBurnDiscRec.h"

#include <wx/init.h>

#include <memory>

wxIMPLEMENT_APP_NO_MAIN(VX5App);

int main(int argc, char** argv) {
  wxDisableAsserts();
  // Disc recording goes through libburn on this platform.
  DiscRec::setPlatform(std::make_shared<DiscRec::LibBurnDiscRec>());
  // The toolkit answers -1 when the start-up failed (OnInit refused or an
  // exception escaped it); the program's failed start-up is status 1.
  const int status = wxEntry(argc, argv);
  return status < 0 ? 1 : status;
}
