// The console in a window of its own: the VGA's 720x400 text picture drawn
// through SDL2's video, keys from SDL's key events. The window opens at the
// VGA's own pixels (1x); resized or full screen (Alt+Enter) the picture
// keeps the 4:3 shape of the PC's monitor. The last screen stays up after
// the program ends until a key is pressed or the window is closed.
#include "platform/vga_window/window_host.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "kit/screen.h"
#include "platform/base/clock.h"
#include "platform/base/host_environment.h"
#include "platform/base/signals.h"
#include "platform/base/system_calls.h"
#include "platform/base/tell_user.h"
#include "platform/sdl/sdl_library.h"
#include "platform/sdl/wayland_log.h"
#include "platform/vga_window/vga_screen.h"
#include "platform/vga_window/window_keys.h"
#include "platform/vga_window/window_picture.h"
#include "platform/vga_window/x11_link.h"

namespace {

constexpr uint8_t StartAttribute = 0x07;
// Keys held at most, like the BIOS buffer; keys typed beyond are dropped.
constexpr int KeyCapacity = 16;
// How often SDL looks at its connection when nothing came.
constexpr int PumpPeriodMs = 1000;
// The longest wait inside SDL (not on X): signals wait blocked for at most this long.
constexpr int MaxWaitSliceMs = 100;

// Called by Xlib when the connection to the X server broke; does not return.
void DisplayLost();

class Window final : public Host {
 public:
  explicit Window(void (*end_program)(int exit_code)) : end_program_(end_program) {}

  bool Start() override {
    LayStartScreen(StartAttribute);
    // HERO_REALTIME=0 makes pauses virtual, as in the script console (for tests).
    virtual_time_ = HostEnv().time == TimeChoice::Virtual;
    opening_ = true;
    std::string problem;
    bool opened = Open(&problem);
    opening_ = false;
    if (!opened) {
      TellUser("cannot open a window: " + problem);
      return false;
    }
    started_ms_ = MonotonicMs();
    Present();
    return true;
  }

  void Flush() override { Present(); }

  int NextKeyCode() override {
    if (pending_scan_ >= 0) {
      int scan = pending_scan_;
      pending_scan_ = -1;
      return scan;
    }
    for (;;) {
      if (closed_) return HostKeyBreak;  // no key can come any more
      if (count_ > 0) {
        WindowKey key = keys_[first_];
        first_ = (first_ + 1) % KeyCapacity;
        --count_;
        if (key.ch == 0) pending_scan_ = key.scan;
        return key.ch;
      }
      Woke woke = Wait(MsToNextBlink(-1));
      if (woke == Woke::Break) return HostKeyBreak;  // Ctrl-Break, or the window closed
      if (woke == Woke::Signal) return HostKeySignal;
    }
  }

  void DiscardKeys() override {
    count_ = 0;
    pending_scan_ = -1;
  }

  PauseEnd PauseUntil(int64_t deadline_ms) override {
    // Keys typed during the pause go into the buffer, as on the PC.
    for (;;) {
      int64_t left_ms = virtual_time_ ? 0 : deadline_ms - MonotonicMs();
      Woke woke = Wait(left_ms <= 0 ? 0 : MsToNextBlink(static_cast<int>(left_ms)));
      if (woke == Woke::Break) return PauseEnd::Break;
      if (woke == Woke::Signal) return PauseEnd::Signal;
      if (left_ms <= 0) return PauseEnd::Elapsed;
    }
  }

  void Finish(int exit_code, bool /*by_signal*/) override {
    exit_code_ = exit_code;
    Present();
  }

  void Linger(bool by_signal) override {
    if (!window_ || lost_) return;
    lingering_ = true;
    // A signal that ended the program asked for it to go now; under a menu
    // entry, the entry's notice comes next, with its own key.
    if (by_signal || !HostEnv().menu_entry.empty()) closed_ = true;
    // Keys typed ahead and never read do not close it: only a new one.
    count_ = 0;
    ended_ = true;
    if (!closed_) {
      // The DOS screen stays as it was; the title says what closes it (in
      // ASCII: SDL sends a title through the locale, the C one by default).
      std::string title = std::string(ProgramName()) + " - ended: press a key or close the window";
      sdl_->SetWindowTitle(window_, title.c_str());
    }
    while (!closed_ && !key_after_end_) {
      // A signal while the last screen waits ends the wait too.
      if (Wait(MsToNextBlink(-1)) != Woke::Quiet) break;
    }
    std::lock_guard<std::mutex> lock(SdlInitMutex());
    CloseLocked();
  }

  void Resized() override {
    if (window_) PictureInvalidate();
    Present();
  }

  void Suspend() override { StopSelf(SIGTSTP); }

  // The X server is gone: the program ends the one way, without drawing.
  [[noreturn]] void Lost() {
    lost_ = true;
    TellUser("the window's display is gone: the X server ended or the connection to it broke");
    // Opening holds SDL's lock, which the end would wait for. Lingering,
    // the way out is under way and all but closing the window is done:
    // taken again, it ends at once with the program's code.
    if (opening_) std::_Exit(EXIT_FAILURE);
    end_program_(lingering_ ? exit_code_ : EXIT_FAILURE);
    std::_Exit(EXIT_FAILURE);  // not reached: the way out does not return
  }

 private:
  enum class Woke { Quiet, Break, Signal };

  // True once the window is up; false with what went wrong in *err.
  bool Open(std::string* err) {
    if (!HostEnv().display_named) {
      *err = "no display (neither DISPLAY nor WAYLAND_DISPLAY is set)";
      return false;
    }
    sdl_ = LoadSdl();
    if (!sdl_) {
      *err = std::string("SDL2 (") + SdlLibraryName + ") cannot be loaded";
      return false;
    }
    std::lock_guard<std::mutex> lock(SdlInitMutex());
    // The window's pixels drawn by the CPU and sent as they are (XShm on
    // X11): exact, and no GPU driver to wait for at start.
    sdl_->SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    sdl_->SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    // The class the desktop's menu entries name (StartupWMClass), unless the user chose one.
    setenv("SDL_VIDEO_X11_WMCLASS", "hopping-hero", 0);
    setenv("SDL_VIDEO_WAYLAND_WMCLASS", "hopping-hero", 0);
    QuietWaylandLog();
    if (!SdlStartLocked(SDL_INIT_VIDEO)) return Failed(err);
    if (!Visible(err)) {
      CloseLocked();
      return false;
    }
    // Named as the user knows it: the program, or the menu entry it runs under.
    const std::string& entry = HostEnv().menu_entry;
    window_ = sdl_->CreateWindow(entry.empty() ? ProgramName() : entry.c_str(), SDL_WINDOWPOS_UNDEFINED,
                                 SDL_WINDOWPOS_UNDEFINED, VgaWidth, VgaHeight,
                                 SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window_) return Failed(err);
    sdl_->SetWindowMinimumSize(window_, VgaWidth / 4, VgaHeight / 4);
    if (!PictureOpen(sdl_, window_)) return Failed(err);
    if (X11Attach(*sdl_, window_, DisplayLost)) x_fd_ = X11ConnectionFd();
    sdl_->StartTextInput();
    return true;
  }

  // With DISPLAY naming no server SDL settles for a driver that shows
  // nothing; only the user may choose one of those.
  bool Visible(std::string* err) {
    if (HostEnv().video_driver_chosen) return true;
    const char* driver = sdl_->GetCurrentVideoDriver();
    static constexpr const char* Unseen[] = {"offscreen", "dummy", "evdev"};
    for (const char* unseen : Unseen) {
      if (driver && std::strcmp(driver, unseen) == 0) {
        *err = std::string("no display to show it on (SDL found only its \"") + driver +
               "\" video driver, which shows nothing: is the X server of DISPLAY running?)";
        return false;
      }
    }
    return true;
  }

  bool Failed(std::string* err) {
    *err = sdl_->GetError();
    CloseLocked();
    return false;
  }

  // With SdlInitMutex held.
  void CloseLocked() {
    X11Detach();
    x_fd_ = -1;
    PictureClose();
    if (window_) sdl_->DestroyWindow(window_);
    window_ = nullptr;
    SdlStopLocked(SDL_INIT_VIDEO);
  }

  // True when something was presented.
  bool Present() { return window_ && !lost_ && PicturePresent(MonotonicMs() - started_ms_); }

  // How long the next wait may last: up to limit_ms (< 0: no limit) and
  // the next blink.
  int MsToNextBlink(int limit_ms) const {
    int ms = VgaMsToNextBlink(MonotonicMs() - started_ms_);
    if (limit_ms >= 0 && limit_ms < ms) ms = limit_ms;
    return ms;
  }

  // Takes every event SDL has; true when Ctrl-Break was pressed or the
  // window closed. taken counts them.
  bool TakeEvents(int& taken) {
    bool broke = false;
    SDL_Event event;
    while (sdl_->PollEvent(&event) != 0) {
      broke |= Take(event);
      ++taken;
    }
    return broke;
  }

  // Takes the events that came and presents what changed, then waits up
  // to timeout_ms for more or a signal; what woke it is taken at the next
  // call. The wait is on the X connection beside the signals, so SDL never
  // waits itself: SDL wakes its own wait by a message to its window, which
  // can reach the server after the window has gone and end the program in
  // Xlib.
  Woke Wait(int timeout_ms) {
    int taken = 0;
    if (MayHaveEvents() && TakeEvents(taken)) return Woke::Break;
    if (redraw_) PictureInvalidate();
    redraw_ = false;
    // Presenting reads the server's replies, and with them events, into
    // Xlib's queue, where no wait on the connection would see them.
    if (Present() && Queued() && TakeEvents(taken)) return Woke::Break;
    if (taken > 0) return Woke::Quiet;  // the caller looks at them first
    if (x_fd_ < 0) return SdlWait(timeout_ms) == WaitResult::Signal ? Woke::Signal : Woke::Quiet;
    X11Flush();
    WaitResult result = WaitReadable(x_fd_, timeout_ms);
    connection_quiet_ = result == WaitResult::TimedOut;
    return result == WaitResult::Signal ? Woke::Signal : Woke::Quiet;
  }

  // Events held by Xlib or SDL, taken without asking the server.
  bool Queued() const { return X11EventsQueued() || sdl_->HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT); }

  // After a wait that timed out only what is queued can be there; SDL
  // still looks at its X connection now and then (it keeps the screen
  // saver off that way).
  bool MayHaveEvents() {
    int64_t now_ms = MonotonicMs();
    if (x_fd_ >= 0 && connection_quiet_ && now_ms - pumped_ms_ < PumpPeriodMs && !Queued()) return false;
    pumped_ms_ = now_ms;
    return true;
  }

  // Without X (Wayland): SDL's own wait, cut into slices of at most
  // MaxWaitSliceMs, as signals reach the program only in its own waits.
  WaitResult SdlWait(int timeout_ms) {
    int ms = timeout_ms < 0 || timeout_ms > MaxWaitSliceMs ? MaxWaitSliceMs : timeout_ms;
    if (sdl_->WaitEventTimeout(nullptr, ms) != 0) return WaitResult::Readable;
    return WaitReadable(-1, 0);
  }

  bool Take(const SDL_Event& event) {
    switch (event.type) {
      case SDL_QUIT:
        return CloseAsked();
      case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_CLOSE) return CloseAsked();
        redraw_ = true;  // shown, exposed, resized: paint it again
        return false;
      case SDL_KEYDOWN:
        return KeyDown(event.key.keysym);
      case SDL_TEXTINPUT:
        if (text_is_key_) {
          text_is_key_ = false;  // the key press already counted
          return false;
        }
        {
          std::basic_string<uint8_t> codes;
          PcKeysFromText(event.text.text, codes);
          for (uint8_t code : codes) Push({WindowKeyKind::Key, code, 0});
        }
        return false;
      default:
        return false;
    }
  }

  bool CloseAsked() {
    bool first = !closed_;
    closed_ = true;
    return first;
  }

  bool KeyDown(const SDL_Keysym& keysym) {
    text_is_key_ = false;
    if (IsModifier(keysym.sym)) return false;
    if (ended_) {
      key_after_end_ = true;
      return false;
    }
    if (keysym.sym == SDLK_RETURN && (keysym.mod & KMOD_ALT)) {
      bool full = sdl_->GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP;
      sdl_->SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
      redraw_ = true;
      text_is_key_ = true;
      return false;
    }
    WindowKey key = PcKeyFromSdl(keysym.sym, keysym.mod);
    if (key.kind == WindowKeyKind::None) return false;  // its character comes as text input
    // A key the table gave may still come as text too (Alt+letter, Ctrl+letter, Tab): once is enough.
    text_is_key_ = true;
    if (key.kind == WindowKeyKind::Break) return true;
    Push(key);
    return false;
  }

  static bool IsModifier(SDL_Keycode sym) {
    switch (sym) {
      case SDLK_LSHIFT:
      case SDLK_RSHIFT:
      case SDLK_LCTRL:
      case SDLK_RCTRL:
      case SDLK_LALT:
      case SDLK_RALT:
      case SDLK_LGUI:
      case SDLK_RGUI:
      case SDLK_MODE:
      case SDLK_CAPSLOCK:
      case SDLK_NUMLOCKCLEAR:
      case SDLK_SCROLLLOCK:
        return true;
      default:
        return false;
    }
  }

  void Push(WindowKey key) {
    if (ended_) {
      key_after_end_ = true;
      return;
    }
    if (count_ == KeyCapacity) return;
    keys_[(first_ + count_) % KeyCapacity] = key;
    ++count_;
  }

  void (*end_program_)(int exit_code);
  const SdlCalls* sdl_ = nullptr;
  SDL_Window* window_ = nullptr;
  int x_fd_ = -1;                  // the X connection, -1 when SDL's video is not X11
  bool connection_quiet_ = false;  // the last wait on it timed out
  int64_t pumped_ms_ = 0;
  int64_t started_ms_ = 0;
  int exit_code_ = EXIT_FAILURE;  // the program's, once it finished
  bool opening_ = false;
  bool lingering_ = false;
  bool lost_ = false;
  bool virtual_time_ = false;
  bool redraw_ = false;
  bool closed_ = false;
  bool ended_ = false;
  bool key_after_end_ = false;
  bool text_is_key_ = false;
  WindowKey keys_[KeyCapacity] = {};
  int first_ = 0;
  int count_ = 0;
  int pending_scan_ = -1;
};

}  // namespace

namespace {

Window* window = nullptr;

void DisplayLost() { window->Lost(); }

}  // namespace

Host& WindowHost(void (*end_program)(int exit_code)) {
  static Window host(end_program);
  window = &host;
  return host;
}
