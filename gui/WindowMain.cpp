#include "WindowMain.h"

#include "ProgramIcon.h"
#include "WXUtils/EscapeKey.h"
#include "WXUtils/GuardedHandler.h"

#include "Configuration/OEM/Configuration.h"
#include "DiscRec/DiscRec.h"
#include "Foundation/Log.h"
#include "Foundation/UnicodeConversion.h"
#include "VXApp/VXBaseController.h"
#include "WizardHost.h"
#include "WXUtils/GradientPanel.h"
#include "WXUtils/OEMStyling.h"
#include "WXUtils/PlainPanel.h"
#include "WXUtils/TransparentButton.h"
#include "WXUtils/TransparentText.h"
#include "FocusRule.h"
#include "MessageButtons.h"
#include "SystemOpener.h"
#include "VXApp/ScanResult.h"
#include "WindowMainStep.h"
#include "pages/BasePage.h"

#include <wx/app.h>
#include <wx/bmpbuttn.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/iconbndl.h>
#include <wx/intl.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>

namespace {

constexpr long panelStyle = wxBORDER_NONE | wxTAB_TRAVERSAL;
// TransparentText styles: centred lines (0x900), no automatic resize (0x1).
constexpr long textCentred = wxALIGN_CENTRE_HORIZONTAL | wxALIGN_CENTRE_VERTICAL;
constexpr long textFixedSize = wxST_NO_AUTORESIZE;
// The page name's and description's border in the header sizer.
constexpr int headerTextMargin = 5;
constexpr int minimumHeaderTextWidth = 100;
constexpr int layoutTypeFooterButtons = 2;
constexpr int stepTextMargin = 5;

}  // namespace

wxIMPLEMENT_CLASS(WindowMain, wxFrame);

wxBEGIN_EVENT_TABLE(WindowMain, wxFrame)
  EVT_CLOSE(WindowMain::OnCloseWindow)
  EVT_IDLE(WindowMain::OnIdle)
  EVT_BUTTON(WindowMain::idButtonOptions, WindowMain::OnBitmapbuttonoptionsClick)
  EVT_BUTTON(WindowMain::idButtonJQZ, WindowMain::OnBitmapbuttonjqzClick)
  EVT_BUTTON(WindowMain::idButtonAbout, WindowMain::OnBitmapbuttonaboutClick)
  EVT_BUTTON(WindowMain::idButtonHelp, WindowMain::OnBitmapbuttonhelpClick)
  EVT_BUTTON(WindowMain::idButtonPrevious, WindowMain::OnButtonpreviousClick)
  EVT_BUTTON(WindowMain::idButtonNext, WindowMain::OnButtonnextClick)
wxEND_EVENT_TABLE()

WindowMain::WindowMain(WizardHost& wizard, wxWindow* parent, wxWindowID id, const wxString& title,
                       const wxPoint& pos, const wxSize& size, long style)
    : FWizard(wizard) {
  Create(parent, id, title, pos, size, style);
}

wxString WindowMain::text(const std::string& id, const Translation::VariableSet& variables) const {
  return wxString(FWizard.application().expandw(id, variables));
}

wxString WindowMain::text(const std::string& id) const { return text(id, Translation::VariableSet()); }

WindowMain::~WindowMain() = default;

bool WindowMain::Create(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                        const wxSize& size, long style) {
  SetExtraStyle(wxWS_EX_BLOCK_EVENTS);
  wxFrame::Create(parent, id, title, pos, size, style, "frame");
  useProgramIcon(*this);
  // Every page is laid out for the size the window is built with: it may
  // grow (the window manager's or the user's choice), never shrink below it.
  SetMinSize(size);
  createControls();
  return true;
}

void WindowMain::log(Log::ObjectLogger& /*logger*/) const {}

void WindowMain::createControls() {
  // Placeholder backgrounds until the OEM styles replace them.
  mainPanel = new WXUtils::PlainPanel(this, idMainPanel, wxDefaultPosition, wxDefaultSize, panelStyle);
  auto* mainSizer = new wxBoxSizer(wxVERTICAL);
  mainPanel->SetSizer(mainSizer);

  topArea = new WXUtils::PlainPanel(mainPanel, idTopArea, wxDefaultPosition, wxDefaultSize, panelStyle);
  topArea->SetBackgroundColour(wxColour(255, 0, 0));
  mainSizer->Add(topArea, 0, wxEXPAND, 5);
  auto* topSizer = new wxBoxSizer(wxHORIZONTAL);
  topArea->SetSizer(topSizer);
  topLeftLogo = new wxStaticBitmap(topArea, wxID_STATIC, wxNullBitmap, wxDefaultPosition, wxDefaultSize, 0);
  topSizer->Add(topLeftLogo, 0, wxEXPAND | wxALL, 5);
  buttonBar = new wxBoxSizer(wxHORIZONTAL);
  topSizer->Add(buttonBar, 0, wxALIGN_CENTER_VERTICAL, 5);
  const auto addColumn = [this](wxBitmapButton*& button, int id, WXUtils::TransparentText*& label,
                                const char* labelText) {
    auto* column = new wxBoxSizer(wxVERTICAL);
    buttonBar->Add(column, 0, wxALIGN_CENTER_VERTICAL, 5);
    button = new wxBitmapButton(topArea, id, wxNullBitmap, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE,
                                wxDefaultValidator);
    column->Add(button, 0, wxALIGN_CENTER_HORIZONTAL | wxTOP, 5);
    label = new WXUtils::TransparentText(topArea, wxID_STATIC, wxGetTranslation(labelText), wxDefaultPosition,
                                         wxDefaultSize, textCentred);
    column->Add(label, 0, wxALIGN_CENTER_HORIZONTAL | wxLEFT | wxRIGHT | wxBOTTOM, 5);
  };
  addColumn(buttonOptions, idButtonOptions, labelOptions, "LabelOptions");
  addColumn(buttonJQZ, idButtonJQZ, labelJQZ, "LabelJQZ");
  addColumn(buttonAbout, idButtonAbout, labelAbout, "LabelAbout");
  addColumn(buttonHelp, idButtonHelp, labelHelp, "LabelHelp");
  topSizer->Add(5, 5, 1, wxALIGN_CENTER_VERTICAL | wxALL, 5);
  auto* appNameSizer = new wxBoxSizer(wxVERTICAL);
  topSizer->Add(appNameSizer, 0, wxALIGN_CENTER_VERTICAL, 5);
  labelAppName = new WXUtils::TransparentText(topArea, wxID_STATIC, wxGetTranslation("LabelAppName"),
                                              wxDefaultPosition, wxDefaultSize, 0);
  appNameSizer->Add(labelAppName, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
  appNameImage = new wxStaticBitmap(topArea, wxID_STATIC, wxNullBitmap);
  appNameSizer->Add(appNameImage, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);

  headerArea = new WXUtils::GradientPanel(mainPanel, idHeaderArea, wxDefaultPosition, wxDefaultSize, panelStyle);
  headerArea->SetBackgroundColour(wxColour(255, 128, 255));
  mainSizer->Add(headerArea, 0, wxEXPAND, 5);
  auto* headerSizer = new wxBoxSizer(wxHORIZONTAL);
  headerArea->SetSizer(headerSizer);
  stepPanel = new WXUtils::PlainPanel(headerArea, idStepPanel, wxDefaultPosition, wxSize(80, 80), panelStyle);
  stepPanel->SetBackgroundColour(wxColour(11, 200, 20));
  headerSizer->Add(stepPanel, 0, wxALIGN_CENTER_VERTICAL, 5);
  auto* stepSizer = new wxBoxSizer(wxVERTICAL);
  stepPanel->SetSizer(stepSizer);
  labelStep = new WXUtils::TransparentText(stepPanel, wxID_STATIC, wxGetTranslation("LabelStep"), wxDefaultPosition,
                                           wxDefaultSize, textCentred | textFixedSize);
  // The text takes the indicator's whole width less its margins; the
  // indicator is made wide enough for it (fitStepIndicator).
  stepSizer->Add(labelStep, 1, wxEXPAND | wxALL, stepTextMargin);
  auto* pageTextSizer = new wxBoxSizer(wxVERTICAL);
  headerSizer->Add(pageTextSizer, 1, wxEXPAND, 5);
  labelPageName = new WXUtils::TransparentText(headerArea, wxID_STATIC, wxGetTranslation("LabelPageName"),
                                               wxDefaultPosition, wxDefaultSize, textFixedSize);
  pageTextSizer->Add(labelPageName, 0, wxEXPAND | wxALL, 5);
  labelPageDescription = new WXUtils::TransparentText(headerArea, wxID_STATIC,
                                                      wxGetTranslation("LabelPageDescription"), wxDefaultPosition,
                                                      wxDefaultSize, textFixedSize);
  pageTextSizer->Add(labelPageDescription, 1, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 5);

  splitterTop = new WXUtils::PlainPanel(mainPanel, idSplitterTop, wxDefaultPosition, wxSize(-1, 5), panelStyle);
  splitterTop->SetBackgroundColour(wxColour(0, 0, 0));
  mainSizer->Add(splitterTop, 0, wxEXPAND, 5);

  FPageArea = new WXUtils::PlainPanel(mainPanel, idPageArea, wxDefaultPosition, wxDefaultSize, panelStyle);
  FPageArea->SetBackgroundColour(wxColour(255, 128, 255));
  mainSizer->Add(FPageArea, 1, wxEXPAND, 5);
  pageAreaSizer = new wxBoxSizer(wxVERTICAL);
  FPageArea->SetSizer(pageAreaSizer);

  splitterBottom = new WXUtils::PlainPanel(mainPanel, idSplitterBottom, wxDefaultPosition, wxSize(-1, 5), panelStyle);
  splitterBottom->SetBackgroundColour(wxColour(0, 0, 0));
  mainSizer->Add(splitterBottom, 0, wxEXPAND, 5);

  footerArea = new WXUtils::GradientPanel(mainPanel, idFooterArea, wxDefaultPosition, wxDefaultSize, panelStyle);
  footerArea->SetBackgroundColour(wxColour(255, 0, 0));
  mainSizer->Add(footerArea, 0, wxEXPAND, 5);
  footerSizer = new wxBoxSizer(wxHORIZONTAL);
  footerArea->SetSizer(footerSizer);
  // Previous keeps its room while hidden on the Welcome page, so Next does
  // not move between pages.
  const int previousFlags = wxALIGN_CENTER_VERTICAL | wxALL | wxRESERVE_SPACE_EVEN_IF_HIDDEN;
  buttonPrevious = new WXUtils::TransparentButton(footerArea, idButtonPrevious, wxNullBitmap, wxDefaultPosition,
                                                  wxDefaultSize, wxBORDER_NONE);
  footerSizer->Add(buttonPrevious, 0, previousFlags, 5);
  labelPrevious = new WXUtils::TransparentText(footerArea, wxID_STATIC, wxGetTranslation("LabelPrevious"),
                                               wxDefaultPosition, wxDefaultSize, 0);
  footerSizer->Add(labelPrevious, 0, previousFlags, 5);
  footerSizer->Add(5, 5, 1, wxALIGN_CENTER_VERTICAL | wxALL, 5);
  footerMiddleSizer = new wxBoxSizer(wxHORIZONTAL);
  footerSizer->Add(footerMiddleSizer, 0, wxALIGN_CENTER_VERTICAL, 5);
  footerSizer->Add(5, 5, 1, wxALIGN_CENTER_VERTICAL | wxALL, 5);
  labelNextFinish = new WXUtils::TransparentText(footerArea, wxID_STATIC, wxGetTranslation("LabelNextFinish"),
                                                 wxDefaultPosition, wxDefaultSize, 0);
  footerSizer->Add(labelNextFinish, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
  buttonNext = new WXUtils::TransparentButton(footerArea, idButtonNext, wxNullBitmap, wxDefaultPosition,
                                              wxDefaultSize, wxBORDER_NONE);
  footerSizer->Add(buttonNext, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);

  stepPanel->Bind(wxEVT_PAINT, &WindowMain::OnStepPaint, this);
  stepPanel->Bind(wxEVT_ERASE_BACKGROUND, &WindowMain::OnStepEraseBackground, this);
  FStepHandlersConnected = true;

  // Every size change (the window manager's, the user's) wraps the header
  // texts again for the new width.
  mainPanel->Bind(wxEVT_SIZE, &WindowMain::OnMainPanelSize, this);
  Bind(wxEVT_CHAR_HOOK, &WindowMain::OnCharHook, this);

  Centre(wxBOTH);
  FWizard.restoreWindowGeometry(this, "WindowMain");
  FWizard.keepOnScreen(this);
  Bind(wxEVT_SHOW, &WindowMain::OnShowOrActivate, this);
  Bind(wxEVT_ACTIVATE, &WindowMain::OnShowOrActivate, this);
}

void WindowMain::OnShowOrActivate(wxEvent& event) {
  event.Skip();
  if (event.GetEventType() == wxEVT_SHOW && !static_cast<wxShowEvent&>(event).IsShown()) return;
  if (event.GetEventType() == wxEVT_ACTIVATE) {
    if (FActivatedOnce || !static_cast<wxActivateEvent&>(event).GetActive()) return;
    FActivatedOnce = true;
  }
  // After the toolkit's own handling, with the frame's size as mapped.
  CallAfter([this] { WXUtils::runGuarded("WindowMain::keepOnScreen", [this] { FWizard.keepOnScreen(this); }); });
}

void WindowMain::moveButtonToFooter(wxBitmapButton* button, WXUtils::TransparentText* label) {
  auto* column = new wxBoxSizer(wxVERTICAL);
  footerMiddleSizer->Add(column, 0, wxALIGN_CENTER_VERTICAL, 5);
  button->Reparent(footerArea);
  label->Reparent(footerArea);
  // Tab follows the footer from left to right: Previous, these, Next.
  button->MoveBeforeInTabOrder(labelNextFinish);
  column->Add(button, 0, wxALIGN_CENTER_HORIZONTAL | wxTOP, 5);
  column->Add(label, 0, wxALIGN_CENTER_HORIZONTAL | wxLEFT | wxRIGHT | wxBOTTOM, 5);
}

void WindowMain::applyOEM() {
  WizardHost& c = FWizard;
  const OEM::Configuration& oem = c.application().oem();

  if (!c.canRunJQZ()) {
    buttonJQZ->Hide();
    labelJQZ->Hide();
  }

  if (oem("Settings/WindowLayoutType")->value().getInteger() == layoutTypeFooterButtons) {
    topLeftLogo->SetBitmap(WXUtils::bitmapFromOEM(oem("UI/Graphics/WindowMain/TopLeftLogo")));
    topLeftLogo->Show();
    // A repeated run (after the options window) finds the pairs in the
    // footer already; moving them again would put a button into two columns.
    if (!FButtonsInFooter) {
      buttonBar->Clear(false);
      moveButtonToFooter(buttonOptions, labelOptions);
      moveButtonToFooter(buttonJQZ, labelJQZ);
      moveButtonToFooter(buttonAbout, labelAbout);
      moveButtonToFooter(buttonHelp, labelHelp);
      FButtonsInFooter = true;
    }
    footerMiddleSizer->Layout();
    footerSizer->Layout();
    footerArea->Layout();
  } else {
    topLeftLogo->Hide();
  }

  FControllerAbout.attach(buttonAbout);
  FControllerOptions.attach(buttonOptions);
  FControllerHelp.attach(buttonHelp);
  FControllerPrevious.attach(buttonPrevious);
  FControllerNext.attach(buttonNext);
  FControllerJQZ.attach(buttonJQZ);

  FStepImage = WXUtils::bitmapFromOEM(oem("UI/Graphics/WindowMain/Step"));
  const int headerHeight = oem("UI/Config/MainWindow/HeaderAreaHeight")->value().getInteger();
  const StepIndicatorSize step = FStepImage.IsOk()
                                     ? stepIndicatorSize(FStepImage.GetWidth(), FStepImage.GetHeight(), headerHeight)
                                     : stepIndicatorSize(0, 0, headerHeight);
  FStepPictureSize = wxSize(step.width, step.height);
  setStepIndicatorSize(FStepPictureSize);
  c.applyStyle(stepPanel, "HeaderArea");

  if (oem("Settings/UseAppNameImage")->value().getBool()) {
    labelAppName->Hide();
    appNameImage->SetBitmap(WXUtils::bitmapFromOEM(oem("UI/Graphics/WindowMain/AppNameImage")));
    appNameImage->Show();
  } else {
    appNameImage->Hide();
    labelAppName->Show();
  }

  FControllerAbout.applyOEM(*oem.group("UI/Graphics/WindowMain/ButtonAbout"));
  FControllerJQZ.applyOEM(*oem.group("UI/Graphics/WindowMain/ButtonJQZ"));
  FControllerOptions.applyOEM(*oem.group("UI/Graphics/WindowMain/ButtonOptions"));
  FControllerHelp.applyOEM(*oem.group("UI/Graphics/WindowMain/ButtonHelp"));
  FControllerPrevious.applyOEM(*oem.group("UI/Graphics/WindowMain/ButtonPrevious"));
  FControllerNext.applyOEM(*oem.group("UI/Graphics/WindowMain/ButtonNext"));

  for (wxWindow* label : {labelOptions, labelAbout, labelHelp, labelJQZ}) c.applyStyle(label, "ButtonLabel");
  c.applyStyle(labelAppName, "AppName");
  c.applyStyle(labelPageName, "PageName");
  c.applyStyle(labelPageDescription, "PageDescription");
  c.applyStyle(labelPrevious, "PrevNextLabel");
  c.applyStyle(labelNextFinish, "PrevNextLabel");
  c.applyStyle(topArea, "TopArea");
  c.applyStyle(headerArea, "HeaderArea");
  c.applyStyle(FPageArea, "Main");
  c.applyStyle(footerArea, "FooterArea");
  c.applyStyle(splitterTop, "Splitter");
  c.applyStyle(splitterBottom, "Splitter");
  c.applyStyle(labelStep, "Step");

  const int labelWidth = oem("UI/Config/ButtonBar/ButtonLabelWidth")->value().getInteger();
  for (wxWindow* label : {labelOptions, labelHelp, labelAbout, labelJQZ}) label->SetMinSize(wxSize(labelWidth, -1));

  const bool showHelp = oem("Settings/ShowHelp")->value().getBool();
  buttonHelp->Show(showHelp);
  labelHelp->Show(showHelp);
  const bool showOptions = oem("Settings/ShowOptions")->value().getBool();
  buttonOptions->Show(showOptions);
  labelOptions->Show(showOptions);

  labelPageDescription->setWordWrap(true);
  labelPageDescription->setCenterVertically(false);
}

void WindowMain::updateFromLNG() {
  labelOptions->SetLabel(text("WindowMain.LabelOptions"));
  labelAbout->SetLabel(text("WindowMain.LabelAbout"));
  labelJQZ->SetLabel(text("WindowMain.LabelJQZ"));
  labelHelp->SetLabel(text("WindowMain.LabelHelp"));
  labelAppName->SetLabel(text("WindowMain.LabelAppName"));
  labelPrevious->SetLabel(text("WindowMain.LabelPrevious"));
  SetTitle(text("WindowMain.Title"));

  footerArea->Layout();
  headerArea->Fit();
  mainPanel->Layout();
  // The application name keeps its one-line size: wrapped to a width taken
  // before the window manager has sized the frame, it stood one letter per line.
  updateStep();
}

void WindowMain::fitHeaderTexts() {
  // The room beside the step indicator; none yet before the frame has its
  // size (a text wrapped to that would stand one word per line).
  const int width = headerArea->GetClientSize().GetWidth() - stepPanel->GetSize().GetWidth() - 2 * headerTextMargin;
  if (width < minimumHeaderTextWidth) return;
  for (WXUtils::TransparentText* label : {labelPageName, labelPageDescription}) {
    label->fitToWidth(width, true);
    // No least width: the next size event may make the header narrower.
    label->SetMinSize(wxSize(0, label->GetMinSize().GetHeight()));
  }
  mainPanel->Layout();
}


void WindowMain::OnCharHook(wxKeyEvent& event) {
  event.Skip();
  const int key = event.GetKeyCode();
  if ((key != WXK_RETURN && key != WXK_NUMPAD_ENTER) || event.HasAnyModifiers()) return;
  // A text that takes several lines or its own Enter, and a button with the
  // focus, keep the key.
  const bool usable = buttonNext->IsShownOnScreen() && buttonNext->IsEnabled();
  if (!WXUtils::returnPressesDefault(WXUtils::returnFocusOf(FindFocus(), buttonNext), usable)) return;
  if (pressDefaultButton()) event.Skip(false);
}

bool WindowMain::pressDefaultButton() {
  if (!buttonNext->IsShownOnScreen() || !buttonNext->IsEnabled()) return false;
  // After the key's own handling: the page that holds the focused control
  // is deleted when Next switches pages.
  CallAfter([this] {
    if (!buttonNext->IsShownOnScreen() || !buttonNext->IsEnabled()) return;
    wxCommandEvent click(wxEVT_BUTTON, idButtonNext);
    click.SetEventObject(buttonNext);
    buttonNext->GetEventHandler()->ProcessEvent(click);
  });
  return true;
}

void WindowMain::OnMainPanelSize(wxSizeEvent& event) {
  event.Skip();
  WXUtils::runGuarded("WindowMain::OnMainPanelSize", [&] {
    mainPanel->Layout();
    fitHeaderTexts();
  });
}

void WindowMain::updateStep() {
  WizardHost& c = FWizard;
  const EPage page = c.page();
  const unsigned filesLeft = c.application().lastSaveOutcome().left;
  BasePage* current = c.currentPage();
  FStepWorkDone = current != nullptr && current->isWorkDone();
  const WindowMainStep step = WindowMainStep::forPage(page, pageName(page), filesLeft, FStepWorkDone);
  Translation::VariableSet left;
  left.add("FilesLeft", filesLeft);
  labelPageName->SetLabel(step.pageNameKey.empty() ? wxString() : text(step.pageNameKey, left));
  labelPageDescription->SetLabel(step.pageDescriptionKey.empty() ? wxString() : text(step.pageDescriptionKey, left));
  labelNextFinish->SetLabel(text(step.nextKey));

  buttonPrevious->Show(step.previousShown);
  labelPrevious->Show(step.previousShown);
  footerArea->Layout();

  if (step.stepIndex < 0) {
    labelStep->SetLabel(wxString());
  } else {
    Translation::VariableSet variables;
    variables.add("PageIndex", step.stepIndex);
    labelStep->SetLabel(text("WindowMain.LabelStep", variables));
    labelStep->setWordWrap(true);
    labelStep->setCenterVertically(true);
  }
  fitStepIndicator();
  mainPanel->Layout();
  fitHeaderTexts();
}

void WindowMain::setStepIndicatorSize(const wxSize& size) {
  stepPanel->SetSize(size);
  stepPanel->SetMinSize(size);
  stepPanel->SetMaxSize(size);
}

void WindowMain::fitStepIndicator() {
  // Measured with the step font for every step number, not just the one
  // shown, so the page name beside the indicator does not move between pages.
  wxBitmap measuringBitmap(1, 1);
  wxMemoryDC dc(measuringBitmap);
  dc.SetFont(labelStep->GetFont());
  int widest = 0;
  for (int index = 1; index <= lastStepIndex; ++index) {
    Translation::VariableSet variables;
    variables.add("PageIndex", index);
    widest = std::max(widest, dc.GetTextExtent(text("WindowMain.LabelStep", variables)).x);
  }
  const wxSize size(stepIndicatorWidth(FStepPictureSize.x, widest, stepTextMargin), FStepPictureSize.y);
  if (size != stepPanel->GetMinSize()) {
    setStepIndicatorSize(size);
    headerArea->Layout();
  }
  // The text keeps no automatic size: its best size follows the label only
  // when asked for again.
  labelStep->InvalidateBestSize();
  stepPanel->Layout();
  // The tile follows the indicator's width, the icon the Welcome page.
  stepPanel->Refresh();
  labelStep->Refresh();
}

void WindowMain::updateButtons() {
  WizardHost& c = FWizard;
  BasePage* page = c.currentPage();
  buttonPrevious->Enable(page != nullptr && page->isPreviousEnabled());
  buttonNext->Enable(page != nullptr && page->isNextEnabled());
  buttonOptions->Enable(!c.isBusy());
  // A search or saving that ended: the header says so.
  if ((page != nullptr && page->isWorkDone()) != FStepWorkDone) updateStep();
}

void WindowMain::keepFocusReachable() {
  wxWindow* focus = FindFocus();
  FocusFacts facts;
  facts.FAnywhere = focus != nullptr;
  facts.FInFrame = focus != nullptr && (focus == this || IsDescendant(focus));
  facts.FUsable = focus != nullptr && focus->IsShownOnScreen() && focus->IsEnabled();
  if (focusNeedsHome(facts)) focusPage();
}

void WindowMain::focusPage() {
  if (buttonNext->IsShown() && buttonNext->IsEnabled())
    buttonNext->SetFocus();
  else if (BasePage* page = FWizard.currentPage())
    page->SetFocus();
}

void WindowMain::attachPage(BasePage* page) {
  // The size a page is created with would count as its least size; what its
  // controls need is what counts.
  page->SetMinSize(wxDefaultSize);
  // A page blocks the propagation of events (wxWS_EX_BLOCK_EVENTS), the key
  // hook's too: Return on one of its controls must still press Next.
  page->Bind(wxEVT_CHAR_HOOK, &WindowMain::OnCharHook, this);
  pageAreaSizer->Add(page, 1, wxEXPAND, 0);
  FPageArea->Layout();
}

void WindowMain::detachPage(BasePage* page) {
  page->Hide();
  pageAreaSizer->Detach(page);
}

void WindowMain::optionsAccepted() {
  applyOEM();
  updateFromLNG();
  if (BasePage* page = FWizard.currentPage()) {
    page->applyOEM();
    page->updateFromLNG();
    page->updateState();
  }
}

// ---- Handlers ---------------------------------------------------------------

CloseFacts WindowMain::closeFacts() const {
  VXApp::VXBaseController& app = FWizard.application();
  CloseFacts facts;
  facts.FScanning = app.isScanning();
  facts.FSaving = app.isSaving();
  facts.FUnsavedFiles = app.unsavedFileCount();
  facts.FQuitChosen = FQuitChosen;
  return facts;
}

MessageContent WindowMain::closeQuestionContent(CloseQuestion question, const CloseFacts& facts) const {
  VXApp::VXBaseController& app = FWizard.application();
  Translation::VariableSet variables;
  variables.add("FileCount", facts.FUnsavedFiles);
  const CloseQuestionTexts texts = closeQuestionTexts(question);
  MessageContent content;
  content.FMessage = app.expandw(texts.FMessageKey, variables);
  content.FCaption = app.expandw("WindowMain.QuitCaption", variables);
  content.FFlags = mfOk | mfCancel | mfCancelDefault;
  content.FButtonLabels[mfOk] = app.expandw(texts.FConfirmKey, variables);
  content.FButtonLabels[mfCancel] = app.expandw(texts.FCancelKey, variables);
  return content;
}

CloseAction WindowMain::askBeforeClosing() {
  WizardHost& c = FWizard;
  CloseQuestion question = closeQuestion(closeFacts());
  if (question == CloseQuestion::None) return CloseAction::Quit;
  // A scan or save goes on behind the question: the question follows it
  // (the found files it counts, a scan that ends), and the answer counts
  // for the question as it stands when given.
  const auto follow = [this, &question]() {
    const CloseFacts now = closeFacts();
    question = closeQuestionWhileAsked(now);
    MessageFollowUp next;
    next.FContent = closeQuestionContent(question, now);
    return next;
  };
  const int answer = c.messageBox(closeQuestionContent(question, closeFacts()), this, follow);
  return closeAction(question, answer == mfOk);
}

void WindowMain::requestQuit() {
  FQuitChosen = true;
  VXApp::VXBaseController& app = FWizard.application();
  if (app.isScanning()) app.cancelScan();
  if (app.isSaving()) {
    app.stopSave();
    app.resumeSave();  // a held-back save could not end otherwise
  }
  // Otherwise OnIdle closes the window once the threads have ended.
  if (!app.isScanning() && !app.isSaving() && !FClosing) Close(false);
}

void WindowMain::OnCloseWindow(wxCloseEvent& event) {
  WizardHost& c = FWizard;
  VXApp::VXBaseController& app = c.application();
  if (event.CanVeto()) {
    CloseAction action = CloseAction::Quit;
    WXUtils::runGuarded("WindowMain::OnCloseWindow", [&] { action = askBeforeClosing(); });
    if (action == CloseAction::StopThenQuit) {
      event.Veto();
      requestQuit();
      return;
    }
    // A scan's work files and the files being saved still need their
    // threads: the window closes once they have ended (OnIdle).
    if (action == CloseAction::Stay || app.isScanning() || app.isSaving()) {
      event.Veto();
      return;
    }
  }
  FClosing = true;
  event.Skip();  // the toolkit's own handling destroys the frame afterwards
  c.saveWindowGeometry(this, "WindowMain");
  c.setPage(pgNone);
  if (FStepHandlersConnected) {
    stepPanel->Unbind(wxEVT_PAINT, &WindowMain::OnStepPaint, this);
    stepPanel->Unbind(wxEVT_ERASE_BACKGROUND, &WindowMain::OnStepEraseBackground, this);
    FStepHandlersConnected = false;
  }
  if (wxTheApp) wxTheApp->ExitMainLoop();
}

void WindowMain::OnIdle(wxIdleEvent& event) {
  if (!FFirstIdleDone) {
    FFirstIdleDone = true;
    // Disc recording is asked about once the window is up, not kept: the
    // Completed page asks again when it enables its Burn button.
    DiscRec::isAvailable();
  }
  VXApp::VXBaseController& app = FWizard.application();
  if (FQuitChosen && !FClosing && !app.isScanning() && !app.isSaving()) Close(false);
  event.RequestMore(false);
}

void WindowMain::OnBitmapbuttonoptionsClick(wxCommandEvent& event) {
  event.StopPropagation();
  WXUtils::runGuarded("WindowMain::OnBitmapbuttonoptionsClick", [&] { FWizard.showOptions(true); });
}

void WindowMain::OnBitmapbuttonjqzClick(wxCommandEvent& event) {
  event.StopPropagation();
  FWizard.runJQZ();
}

void WindowMain::OnBitmapbuttonaboutClick(wxCommandEvent& event) {
  event.StopPropagation();
  WXUtils::runGuarded("WindowMain::OnBitmapbuttonaboutClick", [&] { FWizard.showAbout(); });
}

void WindowMain::OnBitmapbuttonhelpClick(wxCommandEvent& event) {
  event.StopPropagation();
  VXApp::VXBaseController& app = FWizard.application();
  std::wstring address = app.expandw("WindowMain.HelpURL", Translation::VariableSet());
  std::replace(address.begin(), address.end(), L'\\', L'/');
  const std::string target = Utils::wideToUtf8(address);
  const std::string& folder = app.applicationResourcePath();
  LOG_WARNING << "Attempting to open " + target + " from " + folder;
  // A page that is not there, or no browser to show it, is said.
  openAndTell(target, folder, this, FLauncher);
}

void WindowMain::OnButtonpreviousClick(wxCommandEvent& event) {
  event.StopPropagation();
  FWizard.previous();
}

void WindowMain::OnButtonnextClick(wxCommandEvent& event) {
  event.StopPropagation();
  // On the Completed page this closes the window.
  FWizard.next();
}

wxBitmap WindowMain::stepAreaPicture() const {
  const wxSize client = stepPanel->GetClientSize();
  // The Welcome page has no step: the program's own icon stands there
  // instead of an empty tile.
  if (labelStep->GetLabel().empty()) {
    if (programIcons().IsEmpty()) return wxNullBitmap;
    const int side = std::min(client.x, client.y) - 2 * stepTextMargin;
    const wxIcon icon = programIcons().GetIcon(wxSize(side, side), wxIconBundle::FALLBACK_NEAREST_LARGER);
    if (!icon.IsOk()) return wxNullBitmap;
    wxBitmap bitmap;
    bitmap.CopyFromIcon(icon);
    if (bitmap.GetWidth() <= side) return bitmap;
    wxImage image = bitmap.ConvertToImage();
    image.Rescale(side, side, wxIMAGE_QUALITY_HIGH);
    return wxBitmap(image);
  }
  if (!FStepImage.IsOk() || FStepImage.GetWidth() <= 0 || FStepImage.GetHeight() <= 0) return wxNullBitmap;
  // The tile as wide as the indicator, so that the step text stands on it.
  const StepTileSlices slices = stepTileSlices(FStepImage.GetWidth(), client.x);
  if (slices.middleTo == slices.middleFrom) return FStepImage;
  const int height = FStepImage.GetHeight();
  wxImage source = FStepImage.ConvertToImage();
  if (!source.HasAlpha()) source.InitAlpha();
  wxImage tile(client.x, height);
  tile.InitAlpha();
  const auto copyColumns = [&](const wxImage& from, int fromX, int toX, int width) {
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        tile.SetRGB(toX + x, y, from.GetRed(fromX + x, y), from.GetGreen(fromX + x, y), from.GetBlue(fromX + x, y));
        tile.SetAlpha(toX + x, y, from.GetAlpha(fromX + x, y));
      }
  };
  copyColumns(source, 0, 0, slices.ends);
  if (slices.middleFrom > 0) {
    const wxImage middle =
        source.GetSubImage(wxRect(slices.ends, 0, slices.middleFrom, height)).Scale(slices.middleTo, height);
    copyColumns(middle, 0, slices.ends, slices.middleTo);
  }
  copyColumns(source, FStepImage.GetWidth() - slices.ends, slices.ends + slices.middleTo, slices.ends);
  return wxBitmap(tile);
}

void WindowMain::drawStepArea(wxDC& dc) const {
  const wxBitmap picture = stepAreaPicture();
  if (!picture.IsOk()) return;
  const wxSize client = stepPanel->GetClientSize();
  dc.DrawBitmap(picture, (client.x - picture.GetWidth()) / 2, (client.y - picture.GetHeight()) / 2, true);
}

void WindowMain::OnStepPaint(wxPaintEvent& /*event*/) {
  wxPaintDC dc(stepPanel);
  drawStepArea(dc);
}

void WindowMain::OnStepEraseBackground(wxEraseEvent& event) {
  // Not skipped: the toolkit's own erasing would paint over the picture.
  event.StopPropagation();
  wxDC* dc = event.GetDC();
  if (dc == nullptr || !IsShown()) return;
  dc->SetBrush(wxBrush(stepPanel->GetBackgroundColour(), wxBRUSHSTYLE_SOLID));
  dc->SetPen(*wxTRANSPARENT_PEN);
  dc->DrawRectangle(stepPanel->GetClientRect());
  drawStepArea(*dc);
}
