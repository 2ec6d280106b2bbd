// Start-up time, run on a display without a window manager:
//   xvfb-run -a -s "-screen 0 1600x1000x24" build/bench/startup/bench_startup
//
//   BM_Startup/stowline              process start to the first paint of window "main"
//                                    of stowline, showing its web front end
//   BM_Startup/stowline_placeholder  the same program showing its placeholder page
//   BM_Startup/sigilbox              sigilbox showing its web front end
//   BM_Startup/sigilbox_placeholder  the same program showing its placeholder page
//   BM_Startup/bare_host             the host with an empty configuration
//                                    (bare_host.cpp), showing stowline's placeholder page
//
// Each placeholder page's only content is the program's name near the top-left
// corner (dark on light for stowline, light on dark for sigilbox); each front
// end's first paint shows its title bar there, the name in white on the dark
// bar. The first paint is the first moment the X server holds that text in the
// program's window: the driver watches the root window for the window that the
// started process maps (by _NET_WM_PID) and reads the window's top-left corner
// about every millisecond until it holds both glyph pixels and background
// pixels: dark opaque glyphs on an opaque light or a transparent background, or
// light opaque glyphs on an opaque dark one. No program is changed for it.
//
// Each program runs in a temporary home folder that nss_wrapper names as the
// home directory, with a fresh runtime folder per launch (single instance),
// and gets SIGTERM once painted; the next launch waits until it is gone. One
// untimed launch per program and repetition comes first, so all start from
// warm caches. Repetitions of the programs take turns (random interleaving is
// on by default). At the end the driver prints, for each program, the medians
// of its first paint and its placeholder page's over all launches and their
// ratio (the counter mapped_ms is the median time to the window's mapping).
// Then it starts each program and its placeholder build in turn a few times
// more, waits 2 s after the first paint and takes the memory held: the summed
// PSS of the program and the processes below it (WebKit's web and network
// processes); it prints the medians and their ratio. Last it prints the sizes
// of the front ends' scripts and style sheets.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "process_memory.h"

#include "profile.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr auto kPaintLimit = std::chrono::seconds(30);
constexpr int kCornerWidth = 240, kCornerHeight = 60;  // where the page's text is drawn
constexpr int kMinPixels = 20;                          // of ink and of background each

struct Program {
  const char* name;
  const char* path;
  bool light_text = false;  // the first paint shows light glyphs on a dark bar
};

Display* display = nullptr;
// Milliseconds per program, from process start to the window's mapping and to its first paint.
std::map<std::string, std::vector<double>> mapped, samples;

int ignore_x_errors(Display*, XErrorEvent*) { return 0; }

std::optional<pid_t> pid_of(Window w) {
  static const Atom wm_pid = XInternAtom(display, "_NET_WM_PID", False);
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::optional<pid_t> pid;
  if (XGetWindowProperty(display, w, wm_pid, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after, &data) ==
          Success &&
      data && format == 32 && count == 1) {
    pid = static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data));
  }
  if (data) XFree(data);
  return pid;
}

// Whether the window's top-left corner shows the page's text on its background.
bool painted(Window w, bool light_text) {
  XWindowAttributes a;
  if (!XGetWindowAttributes(display, w, &a) || a.map_state != IsViewable) return false;
  XImage* img = XGetImage(display, w, 0, 0, std::min(a.width, kCornerWidth), std::min(a.height, kCornerHeight),
                          AllPlanes, ZPixmap);
  if (!img) return false;
  const bool has_alpha = a.depth == 32;
  int ink = 0, paper = 0;
  for (int y = 0; y < img->height; ++y) {
    for (int x = 0; x < img->width; ++x) {
      const unsigned long p = XGetPixel(img, x, y);
      const unsigned r = (p >> 16) & 0xff, g = (p >> 8) & 0xff, b = p & 0xff;
      const bool opaque = !has_alpha || ((p >> 24) & 0xff) >= 0x80;
      const bool dark = opaque && r < 0x60 && g < 0x60 && b < 0x60;
      const bool light = opaque && r > 0xa0 && g > 0xa0 && b > 0xa0;
      if (light_text ? light : dark) {
        ++ink;
      } else if (light_text ? dark : (!opaque || light)) {
        ++paper;
      }
    }
  }
  XDestroyImage(img);
  return ink >= kMinPixels && paper >= kMinPixels;
}

void stop(pid_t pid) {
  kill(pid, SIGTERM);
  const auto limit = Clock::now() + std::chrono::seconds(10);
  while (waitpid(pid, nullptr, WNOHANG) == 0) {
    if (Clock::now() > limit) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

struct Launch {
  double mapped_ms;
  double painted_ms;
};

// Times from starting the program to the mapping and the first paint of its
// window, or nothing when it did not paint within the limit.
std::optional<Launch> launch(const Program& program, const bench::Profile& profile, int n,
                           const std::function<void(pid_t)>& painted_hook = {}) {
  std::vector<std::string> env = profile.environment(n);
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  char* argv[] = {const_cast<char*>(program.path), nullptr};
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&files, STDERR_FILENO, "/dev/null", O_WRONLY, 0);

  XSync(display, True);  // nothing left over from the launch before
  pid_t pid = 0;
  const auto start = Clock::now();
  const int spawned = posix_spawn(&pid, program.path, &files, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&files);
  if (spawned != 0) return std::nullopt;

  const auto since_start = [&] { return std::chrono::duration<double, std::milli>(Clock::now() - start).count(); };
  std::optional<Launch> times;
  double mapped_ms = 0;
  Window window = None;
  while (Clock::now() - start < kPaintLimit) {
    while (window == None && XPending(display)) {
      XEvent ev;
      XNextEvent(display, &ev);
      if (ev.type == MapNotify && pid_of(ev.xmap.window) == pid) {
        window = ev.xmap.window;
        mapped_ms = since_start();
      }
    }
    if (window != None && painted(window, program.light_text)) {
      times = Launch{mapped_ms, since_start()};
      break;
    }
    if (window == None) {
      pollfd x{ConnectionNumber(display), POLLIN, 0};
      poll(&x, 1, 1);
    } else {
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
  }
  if (times && painted_hook) painted_hook(pid);
  stop(pid);
  return times;
}

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const std::size_t m = v.size() / 2;
  return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

void BM_Startup(benchmark::State& state, Program program) {
  bench::Profile profile(std::string("startup-") + program.name);
  int n = 0;
  if (!launch(program, profile, n++)) return state.SkipWithError("window main was not painted within 30 s");
  for (auto _ : state) {
    const auto times = launch(program, profile, n++);
    if (!times) {
      state.SkipWithError("window main was not painted within 30 s");
      break;
    }
    state.SetIterationTime(times->painted_ms / 1000.0);
    mapped[program.name].push_back(times->mapped_ms);
    samples[program.name].push_back(times->painted_ms);
  }
  state.counters["mapped_ms"] = median(mapped[program.name]);
}

// Each program with its front end and the same program showing its placeholder
// page, and the bare host.
const Program kStowline{"stowline", STARTUP_STOWLINE, true};
const Program kStowlinePlaceholder{"stowline_placeholder", STARTUP_PLACEHOLDER};
const Program kBare{"bare_host", STARTUP_BARE};
const Program kSigilbox{"sigilbox", STARTUP_SIGILBOX, true};
// sigilbox's placeholder page writes its light text on a dark page.
const Program kSigilboxPlaceholder{"sigilbox_placeholder", STARTUP_SIGILBOX_PLACEHOLDER, true};

struct Pair {
  const Program& ours;
  const Program& placeholder;
};
const Pair kPairs[] = {{kStowline, kStowlinePlaceholder}, {kSigilbox, kSigilboxPlaceholder}};

void register_benchmarks() {
  for (const Program* program : {&kStowline, &kStowlinePlaceholder, &kBare, &kSigilbox, &kSigilboxPlaceholder}) {
    benchmark::RegisterBenchmark((std::string("BM_Startup/") + program->name).c_str(), BM_Startup, *program)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(5)
        ->Repetitions(4);
  }
}

constexpr int kMemoryLaunches = 3;

// The memory a program holds 2 s after its first paint, in MiB, or 0 when it did not paint.
double memory_after_paint(const Program& program, int n) {
  bench::Profile profile(std::string("startup-memory-") + program.name);
  double mib = 0;
  launch(program, profile, n, [&](pid_t pid) {
    std::this_thread::sleep_for(std::chrono::seconds(2));
    mib = startup::tree_pss_mib(pid);
  });
  return mib;
}

// For each program against its placeholder page: the medians of the first
// paint and their ratio, then the median memory 2 s after the first paint
// (launches of the two taking turns) and its ratio.
void print_pairs() {
  for (const Pair& pair : kPairs) {
    const char* ours = pair.ours.name;
    const char* placeholder = pair.placeholder.name;
    const double paint = median(samples[ours]), base = median(samples[placeholder]);
    if (paint > 0 && base > 0) {
      std::printf("%s: median of %zu launches each: window mapped after %.1f ms (placeholder page: %.1f ms), "
                  "first paint after %.1f ms (placeholder page: %.1f ms): %.3fx the placeholder page's\n",
                  ours, samples[ours].size(), median(mapped[ours]), median(mapped[placeholder]), paint, base,
                  paint / base);
    }
    std::vector<double> mine, theirs;
    for (int n = 0; n < kMemoryLaunches; ++n) {
      mine.push_back(memory_after_paint(pair.ours, n));
      theirs.push_back(memory_after_paint(pair.placeholder, n));
    }
    const double memory = median(mine), base_memory = median(theirs);
    if (memory > 0 && base_memory > 0) {
      std::printf("%s: memory 2 s after the first paint (PSS of the program and the processes below it, median "
                  "of %d launches): %.1f MiB (placeholder page: %.1f MiB): %.3fx the placeholder page's\n",
                  ours, kMemoryLaunches, memory, base_memory, memory / base_memory);
    }
  }
  if (const double stowline = median(samples["stowline"]), bare = median(samples["bare_host"]);
      stowline > 0 && bare > 0) {
    std::printf("bare host: first paint after %.1f ms; stowline's is %.3fx the bare host's\n", bare, stowline / bare);
  }
}

// The sizes of each front end's scripts and style sheets as built.
void print_page_sizes() {
  for (const auto& [program, dir] : {std::pair{"stowline", STARTUP_STOWLINE_PAGE_DIR},
                                     std::pair{"sigilbox", STARTUP_SIGILBOX_PAGE_DIR}}) {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(fs::path(dir) / "assets", ec)) {
      const std::string ext = entry.path().extension().string();
      if (ext == ".js" || ext == ".css") {
        std::printf("%s front end %s: %ju bytes\n", program, entry.path().filename().c_str(),
                    static_cast<std::uintmax_t>(entry.file_size()));
      }
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "bench_startup needs a display: run it under xvfb-run -a\n");
    return 1;
  }
  XSetErrorHandler(ignore_x_errors);
  XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);

  // Repetitions of the two programs take turns, so that a change in the
  // machine's load falls on both.
  std::vector<char*> args(argv, argv + argc);
  std::string interleave = "--benchmark_enable_random_interleaving=true";
  args.insert(args.begin() + 1, interleave.data());
  argc = static_cast<int>(args.size());
  args.push_back(nullptr);
  argv = args.data();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  register_benchmarks();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();

  print_pairs();
  print_page_sizes();
  XCloseDisplay(display);
  return 0;
}
