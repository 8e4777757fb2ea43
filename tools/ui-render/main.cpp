// Renders a screen of the shared kit in a known state to a PNG, so a person can look at it:
//   ui-render <screen> [--tablet] [-o file.png]     screens: alert, hud, table, panel, picker, strip, suggestion, picture, root
//   (device lists: devicelist-rows, -features, -apps, -empty, -nodevice, -nodevice-cloud)
//   (live view: liveview-strip, -connecting, -privacy, -info, -submenu-<menu>, -featurebar[-full],
//    -ptpad[-full], -ptmini, -presets[-full], -lullaby-playing, -lullaby-sd, -lullaby-full, -sdmusic)
//   (account pages: account-signin, -signin-pushed, -signin-tablet, -signup, -terms)
//   (phone router pages: router-main, -panel, -lan, -security, -key)
//   ui-render --list
//   ui-render <screen> [--tablet] --check    also checks the screen's layout (platform/ui/LayoutCheck)
//     and ends with status 1 on a finding the allow list (resources/layout-allow.json) does not hold
//   ui-render <screen>... [--tablet] [--check] -d <folder>    several screens, each written to
//     <folder>/<screen>-phone.png or -tablet.png; each is drawn in a process of its own, forked from
//     this one before it draws anything, so it starts as fresh as a program of its own without
//     paying a program's start; status 1 when any screen failed
#include <link.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "Classes/Account/AccountGallery.h"
#include "Classes/Account/InfoPagesGallery.h"
#include "Classes/Account/ProfileGallery.h"
#include "Classes/CameraSettings/CameraSettingsGallery.h"
#include "Classes/Core/CoreGallery.h"
#include "Classes/Devices/DevicesGallery.h"
#include "Classes/LiveView/LiveViewGallery.h"
#include "Classes/LiveView/StdLiveViewGallery.h"
#include "Classes/LiveView/TabletLiveGallery.h"
#include "Classes/SDPlayback/SDPlaybackGallery.h"
#include "Classes/Router/RouterGallery.h"
#include "Classes/Setup/SetupGallery.h"
#include "Classes/Recording/RecordingGallery.h"
#include "Classes/UIKit/UIKitGallery.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/LayoutCheck.h"
#include "platform/ui/Render.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define UI_RENDER_LEAK_CHECKED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define UI_RENDER_LEAK_CHECKED 1
#endif
#ifdef UI_RENDER_LEAK_CHECKED
#include <sanitizer/lsan_interface.h>
#endif

namespace {

// A screen's hub reads and writes preferences and the keychain: without TESSARA_HOME they go to a
// folder of this run, removed at the end, never to the user's own data folder.
struct ScratchHome {
  std::filesystem::path folder;
  ScratchHome() {
    const char* home = std::getenv("TESSARA_HOME");
    if (home && *home) return;
    std::string pattern = (std::filesystem::temp_directory_path() / "ui-render-XXXXXX").string();
    if (!mkdtemp(pattern.data())) return;
    folder = pattern;
    setenv("TESSARA_HOME", pattern.c_str(), 1);
  }
  ~ScratchHome() {
    std::error_code ec;
    if (!folder.empty()) std::filesystem::remove_all(folder, ec);
  }
};

// Every gallery, in the order --list names their screens and a screen's name is looked up.
struct Gallery {
  std::vector<std::string> (*screens)();
  std::shared_ptr<platform::ui::Image> (*render)(const std::string&, bool);
};
constexpr Gallery kGalleries[] = {
    {&UIKitGallery::screens, &UIKitGallery::render},
    {&CoreGallery::screens, &CoreGallery::render},
    {&DevicesGallery::screens, &DevicesGallery::render},
    {&LiveViewGallery::screens, &LiveViewGallery::render},
    {&AccountGallery::screens, &AccountGallery::render},
    {&SDPlaybackGallery::screens, &SDPlaybackGallery::render},
    {&CameraSettingsGallery::screens, &CameraSettingsGallery::render},
    {&RouterGallery::screens, &RouterGallery::render},
    {&StdLiveViewGallery::screens, &StdLiveViewGallery::render},
    {&TabletLiveGallery::screens, &TabletLiveGallery::render},
    {&SetupGallery::screens, &SetupGallery::render},
    {&RecordingGallery::screens, &RecordingGallery::render},
    {&ProfileGallery::screens, &ProfileGallery::render},
    {&InfoPagesGallery::screens, &InfoPagesGallery::render},
};

int listScreens() {
  for (const auto& g : kGalleries)
    for (const auto& s : g.screens()) std::printf("%s\n", s.c_str());
  return 0;
}

// Draws one screen into `out`, checking its layout when asked: 0 when drawn (and clean), 1 otherwise.
int renderOne(const std::string& screen, bool tablet, bool checkLayout, const std::string& out) {
  ScratchHome scratch;
  auto& loop = platform::RunLoop::main();
  loop.bindToCurrentThread();
  loop.useVirtualClock(true);
  // Every tree drawn for the screen is checked as it is drawn (a gallery may draw more than one).
  std::vector<std::string> findings;
  const auto allow = platform::ui::layout::AllowList::standard();
  const std::string checked = std::string(tablet ? "tablet/" : "phone/") + screen;
  if (checkLayout)
    platform::ui::layout::setRenderObserver([&](platform::ui::View& v, const platform::ui::Image& drawn, double s) {
      for (const auto& f : allow.filter(checked, platform::ui::layout::check(v, &drawn, s)))
        findings.push_back(f.line());
    });
  std::shared_ptr<platform::ui::Image> img;
  for (const auto& g : kGalleries)
    if ((img = g.render(screen, tablet))) break;
  if (!img) {
    std::fprintf(stderr, "unknown screen %s (try --list)\n", screen.c_str());
    return 1;
  }
  if (!platform::ui::render::writePNG(*img, out)) {
    std::fprintf(stderr, "cannot write %s\n", out.c_str());
    return 1;
  }
  platform::ui::layout::setRenderObserver({});
  std::printf("%s %dx%d\n", out.c_str(), img->pixelWidth(), img->pixelHeight());
  for (const auto& f : findings) std::printf("%s: %s\n", checked.c_str(), f.c_str());
  return findings.empty() ? 0 : 1;
}

#ifdef UI_RENDER_LEAK_CHECKED
// The leak check at each child's end reads every loaded program's writable data, some 55 MB with
// the media libraries, most of it never touched before: each child paid a page fault per page for
// pages the next child reads again. Read once here, their entries are copied with each fork.
__attribute__((no_sanitize("address"))) int touchWritableData(dl_phdr_info* info, size_t, void*) {
  const long page = sysconf(_SC_PAGESIZE);
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const auto& ph = info->dlpi_phdr[i];
    if (ph.p_type != PT_LOAD || !(ph.p_flags & PF_W) || ph.p_memsz == 0) continue;
    const auto begin = info->dlpi_addr + ph.p_vaddr, end = begin + ph.p_memsz;
    for (auto a = begin & ~static_cast<ElfW(Addr)>(page - 1); a < end; a += page)
      (void)*reinterpret_cast<volatile const char*>(a);
  }
  return 0;
}
#endif

// A child's end. Registered first thing in the child, it runs after the destructors of what the
// child made (the font caches let go among them), then checks for leaks and leaves without the rest
// of the program's teardown: the statics made before the fork, and every module handing its globals
// back to the address checker, which writes across their shadow and so copies those pages anew in
// each child. The layout check's 540 children took about 15 % less CPU so; what the skipped
// destructors would free is still held by globals, so the check sees no more and no less.
int childStatus = 0;
void endChild() {
  std::fflush(nullptr);
#ifdef UI_RENDER_LEAK_CHECKED
  __lsan_do_leak_check();
#endif
  _exit(childStatus);
}

// Each screen in a child forked before anything is drawn: the screens cannot see each other's
// preferences, timers or caches, as with one program per screen.
int renderEach(const std::vector<std::string>& screens, bool tablet, bool checkLayout, const std::string& folder) {
  int failed = 0;
#ifdef UI_RENDER_LEAK_CHECKED
  dl_iterate_phdr(touchWritableData, nullptr);
#endif
  for (const auto& screen : screens) {
    const std::string out = folder + "/" + screen + (tablet ? "-tablet" : "-phone") + ".png";
    std::fflush(nullptr);  // nothing buffered here may be written again by the child
    const pid_t child = fork();
    if (child < 0) {
      std::perror("fork");
      return 1;
    }
    if (child == 0) {
      std::atexit(endChild);
      childStatus = renderOne(screen, tablet, checkLayout, out);
      std::exit(childStatus);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      std::printf("%s: %s\n", (std::string(tablet ? "tablet/" : "phone/") + screen).c_str(),
                  WIFEXITED(status) ? "failed" : "ended by a signal");
      ++failed;
    }
  }
  return failed == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> screens;
  std::string out, folder;
  bool tablet = false;
  bool checkLayout = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--list") return listScreens();
    if (a == "--tablet") {
      tablet = true;
    } else if (a == "--check") {
      checkLayout = true;
    } else if ((a == "-o" || a == "--output") && i + 1 < argc) {
      out = argv[++i];
    } else if (a == "-d" && i + 1 < argc) {
      folder = argv[++i];
    } else if (!a.starts_with("-")) {
      screens.push_back(a);
    } else {
      std::fprintf(stderr, "unexpected argument %s\n", a.c_str());
      return 2;
    }
  }
  if (screens.empty() || (screens.size() > 1 && folder.empty()) || (!folder.empty() && !out.empty())) {
    std::fprintf(stderr,
                 "usage: ui-render <screen> [--tablet] [--check] [-o file.png] | <screen>... [--tablet] [--check] -d "
                 "folder | --list\n");
    return 2;
  }
  if (!folder.empty()) return renderEach(screens, tablet, checkLayout, folder);
  const std::string& screen = screens.front();
  if (out.empty()) out = screen + (tablet ? "_iPad" : "") + ".png";
  return renderOne(screen, tablet, checkLayout, out);
}
