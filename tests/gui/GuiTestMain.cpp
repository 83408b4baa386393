// Runs the GUI tests inside a started wx application, so that windows can be
// created, shown and pumped; the display is the virtual server ctest provides.
// Before the toolkit starts, the process is given a fixed look: only the
// DejaVu fonts (fonts.conf), the Adwaita theme, scale 1 and 96 dpi, and GTK
// settings of its own instead of the user's, so that sizes repeat.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/log.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include "VX5BuildPaths.h"
#include "ShownTexts.h"
#include "WizardHost.h"

namespace GuiTestMainFile {

// The tests drive the event loop themselves; the application only has to
// exist, and hands key events to the wizard's key sequences as the
// program's own application does. When idle it has every shown window
// looked at for a raw key or markup (ShownTexts), whatever the test.
class GuiTestApp : public wxApp {
public:
    bool OnInit() override { return true; }
    int FilterEvent(wxEvent& event) override
    {
        // At idle only: a page being built (behind a frozen area) shows
        // its controls' own names until its texts are set.
        if (event.GetEventType() == wxEVT_IDLE) ShownTexts::watch();
        // The tests make and end many wizards under this one application:
        // the one alive now, if any.
        WizardHost* wizard = WizardHost::instance();
        return wizard ? wizard->handleHotKeyEvent(event) : Event_Skip;
    }
};

// A failed toolkit assertion fails the running test instead of opening a
// dialog that nobody closes.
void failOnAssert(const wxString& file, int line, const wxString& func, const wxString& cond, const wxString& msg)
{
    ADD_FAILURE_AT(file.utf8_str().data(), line)
        << "wx assertion in " << func.utf8_str().data() << ": " << cond.utf8_str().data() << " "
        << msg.utf8_str().data();
}

void fixTheLook()
{
    const std::string state = VX5_GUI_TEST_STATE;
    setenv("FONTCONFIG_FILE", (state + "/fonts.conf").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (state + "/config").c_str(), 1);
    setenv("GTK_THEME", "Adwaita", 1);
    setenv("GDK_SCALE", "1", 1);
    setenv("GDK_DPI_SCALE", "1", 1);
    setenv("GTK_CSD", "0", 1);
    setenv("GDK_BACKEND", "x11", 1);
    setenv("NO_AT_BRIDGE", "1", 1);
}

}  // namespace GuiTestMainFile

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    GuiTestMainFile::fixTheLook();
    wxApp::SetInstance(new GuiTestMainFile::GuiTestApp);
    if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit()) {
        std::fprintf(stderr, "GuiTest: cannot start the GUI (is a display set?)\n");
        return 1;
    }
    wxSetAssertHandler(GuiTestMainFile::failOnAssert);
    // Toolkit messages go to standard error, never into a message box.
    delete wxLog::SetActiveTarget(new wxLogStderr);
    // The picture formats the program registers at start.
    wxImage::AddHandler(new wxXPMHandler);
    wxImage::AddHandler(new wxPNGHandler);
    wxImage::AddHandler(new wxJPEGHandler);
    wxImage::AddHandler(new wxGIFHandler);
    const int result = RUN_ALL_TESTS();
    wxTheApp->OnExit();
    wxEntryCleanup();
    return result;
}
