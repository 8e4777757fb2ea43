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
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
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
#include "Classes/EveryFolderPages.h"
#include "Classes/LiveView/LiveViewGallery.h"
#include "Classes/LiveView/StdLiveViewGallery.h"
#include "Classes/LiveView/TabletLiveGallery.h"
#include "Classes/Recording/RecordingGallery.h"
#include "Classes/Router/RouterGallery.h"
#include "Classes/SDPlayback/SDPlaybackGallery.h"
#include "Classes/Setup/SetupGallery.h"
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
using GalleryOf = const Gallery& (*)();
constexpr GalleryOf kGalleries[] = {
    &UIKitGallery::gallery,          &CoreGallery::gallery,      &DevicesGallery::gallery,
    &LiveViewGallery::gallery,       &AccountGallery::gallery,   &SDPlaybackGallery::gallery,
    &CameraSettingsGallery::gallery, &RouterGallery::gallery,    &StdLiveViewGallery::gallery,
    &TabletLiveGallery::gallery,     &SetupGallery::gallery,     &RecordingGallery::gallery,
    &ProfileGallery::gallery,        &InfoPagesGallery::gallery,
};

int listScreens() {
  for (const auto g : kGalleries)
    for (const auto& s : g().screens()) std::printf("%s\n", s.c_str());
  return 0;
}

// Draws one screen into `out`, checking its layout when asked: 0 when drawn (and clean), 1 otherwise.
int renderOne(const std::string& screen, bool tablet, bool checkLayout, const std::string& out) {
  ScratchHome scratch;
  // The hub makes the pages of every folder by name, as in the application.
  registerEveryFolderPages();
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
  for (const auto g : kGalleries)
    if ((img = g().render(screen, tablet))) break;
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
// The leak check at each child's end reads every loaded program's writable data, some 70 MB with
// the media libraries (this program's own sanitizer tables, libcodec2 and libavcodec above all).
// A forked child pays for each page it reads: on a virtual machine that shadows page tables, about
// 5 us a page, some 90 ms a child, a third of the layout check's CPU. The parent reads it all once
// (so each fork copies its entries) and moves every whole 2 MB stretch of it onto huge pages, which
// a child reads at the price of one page each: the scan then costs a child a few milliseconds.
// Moving is a copy into fresh memory asking for huge pages, then mremap over the old pages: the
// range is never unmapped, and nothing writes to it between the copy and the move, as the process
// has one thread here and the copy and the move are system calls and a loop of its own.
constexpr uintptr_t kHugePage = 2u << 20;

__attribute__((no_sanitize("address"))) void copyWords(uintptr_t to, uintptr_t from, size_t bytes) {
  auto* d = reinterpret_cast<volatile uint64_t*>(to);
  const auto* s = reinterpret_cast<const volatile uint64_t*>(from);
  for (size_t i = 0; i < bytes / sizeof(uint64_t); ++i) d[i] = s[i];
}

__attribute__((no_sanitize("address"))) void moveToHugePages(uintptr_t begin, uintptr_t end) {
  const uintptr_t from = (begin + kHugePage - 1) & ~(kHugePage - 1), to = end & ~(kHugePage - 1);
  if (to <= from) return;
  const size_t length = to - from;
  // Fresh memory placed on a huge-page boundary, so that the move keeps whole huge pages.
  void* spare = reinterpret_cast<void*>(syscall(SYS_mmap, nullptr, length + kHugePage, PROT_READ | PROT_WRITE,
                                                MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
  if (spare == MAP_FAILED) return;
  const uintptr_t base = reinterpret_cast<uintptr_t>(spare);
  const uintptr_t aligned = (base + kHugePage - 1) & ~(kHugePage - 1);
  if (aligned > base) syscall(SYS_munmap, base, aligned - base);
  if (aligned + length < base + length + kHugePage)
    syscall(SYS_munmap, aligned + length, base + length + kHugePage - (aligned + length));
  syscall(SYS_madvise, aligned, length, MADV_HUGEPAGE);
  copyWords(aligned, from, length);
  if (syscall(SYS_mremap, aligned, length, length, MREMAP_MAYMOVE | MREMAP_FIXED, from) == -1)
    syscall(SYS_munmap, aligned, length);
}

// With another thread running, a write between the copy and the move could be lost: then the data
// stays where it is.
bool onlyThread() {
  std::error_code ec;
  auto tasks = std::filesystem::directory_iterator("/proc/self/task", ec);
  return !ec && std::distance(tasks, std::filesystem::directory_iterator()) == 1;
}

// `moving` points at a bool: whether the data may be moved onto huge pages.
__attribute__((no_sanitize("address"))) int prepareWritableData(dl_phdr_info* info, size_t, void* moving) {
  const uintptr_t page = sysconf(_SC_PAGESIZE);
  // The part the loader made read-only after relocating it keeps that protection once moved.
  uintptr_t relroBegin = 0, relroEnd = 0;
  for (int i = 0; i < info->dlpi_phnum; ++i)
    if (info->dlpi_phdr[i].p_type == PT_GNU_RELRO) {
      relroBegin = (info->dlpi_addr + info->dlpi_phdr[i].p_vaddr) & ~(page - 1);
      relroEnd = (info->dlpi_addr + info->dlpi_phdr[i].p_vaddr + info->dlpi_phdr[i].p_memsz) & ~(page - 1);
    }
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const auto& ph = info->dlpi_phdr[i];
    if (ph.p_type != PT_LOAD || !(ph.p_flags & PF_W) || ph.p_memsz == 0) continue;
    const uintptr_t begin = info->dlpi_addr + ph.p_vaddr, end = begin + ph.p_memsz;
    for (auto a = begin & ~(page - 1); a < end; a += page) (void)*reinterpret_cast<volatile const char*>(a);
    if (!*static_cast<bool*>(moving)) continue;
    moveToHugePages(begin, end);
    const uintptr_t from = std::max(relroBegin, (begin + kHugePage - 1) & ~(kHugePage - 1)),
                    to = std::min(relroEnd, end & ~(kHugePage - 1));
    if (from < to) mprotect(reinterpret_cast<void*>(from), to - from, PROT_READ);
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
  bool moving = onlyThread();
  dl_iterate_phdr(prepareWritableData, &moving);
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
