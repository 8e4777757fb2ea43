/*
 * Builds the two navigation sides of the tablet's split view and corrects its size on systems
 * before version 7.
 */
#include "tessaraSplitViewController.h"

#include "ContentRootVC.h"
#include "HubPages.h"

using namespace platform::ui;

std::shared_ptr<tessaraSplitViewController> tessaraSplitViewController::create() {
  auto split = std::make_shared<tessaraSplitViewController>();
  // The layouts are registered before the first ContentRootVC is made. The service side comes last
  // because it is given the content navigation.
  ContentRootVC::registerLayouts();
  auto logoPage = std::make_shared<ContentRootVC>();
  split->content_ = ContentController::create(logoPage);
  split->service_ = HubPages::makeServiceController(split->content_);
  split->setViewControllers({split->service_, split->content_});
  return split;
}

void tessaraSplitViewController::viewDidLoad() {
  SplitViewController::viewDidLoad();
  auto& app = Application::shared();
  if (app.systemVersion() >= 7) return;
  double version = app.systemVersion();
  // Width and height are exchanged here: a screen size of 768 by 1024 gives a view of 1024 by 768.
  // Version 5 does this whatever the status bar's orientation, other old versions only in
  // landscape.
  if ((version >= 5 && version < 6) || isLandscape(app.statusBarOrientation())) {
    Size s = app.screenSize();
    view()->setBounds({0, 0, s.height, s.width});
    view()->setFrame({0, 0, s.height, s.width});
  }
}
