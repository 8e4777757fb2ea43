/*
 * Ties page names to makers that build each page without a recorder; setPageArguments supplies it
 * later.
 */
#include "NVRPages.h"

#include "Classes/Core/HubPages.h"
#include "NVRLoginViewController.h"
#include "NVRRootVC.h"

void registerNVRPages() {
  HubPages::registerPage("NVRLoginViewController", [] { return std::make_shared<NVRLoginViewController>(); });
  HubPages::registerPage("NVRRootVC", [] { return std::make_shared<NVRRootVC>(); });
}
