#pragma once
// "ConsentsViewController" as pages of other screen folders open it by class name (HubPages): a web
// page with the decline and agree panel, given the document's address and a completion that hears
// the user's choice.
#include <functional>
#include <string>

class ConsentPage {
 public:
  virtual ~ConsentPage() = default;
  virtual void setStrUrl(std::string url) = 0;
  virtual void setCompletionHandler(std::function<void(bool agreed)> handler) = 0;
  // A page that only shows a document: no decline and agree panel. Shown by default.
  virtual void setShowPanel(bool /*show*/) {}
  // Whether a tablet hides the back button. Hidden by default.
  virtual void setHiddenBackOnPad(bool /*hidden*/) {}
};
