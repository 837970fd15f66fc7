// The console in a window of its own: the VGA's 720x400 text picture drawn
// through SDL2's video, keys from SDL's key events. The window opens at the
// VGA's own pixels (1x); resized or full screen (Alt+Enter) the picture
// keeps the 4:3 shape of the PC's monitor. The last screen stays up after
// the program ends until a key is pressed or the window is closed.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "kit/console_backend.h"
#include "kit/screen.h"
#include "platform/base/clock.h"
#include "platform/base/host.h"
#include "platform/base/settings.h"
#include "platform/base/signals.h"
#include "platform/base/tell_user.h"
#include "platform/sdl/sdl_library.h"
#include "platform/window/vga_screen.h"
#include "platform/window/window_keys.h"

namespace {

constexpr uint8_t StartAttribute = 0x07;
// Keys held at most, like the BIOS buffer; keys typed beyond are dropped.
constexpr int KeyCapacity = 16;
// The longest SDL wait: signals wait blocked for at most this long.
constexpr int MaxWaitSliceMs = 100;

// SDL waits with the program's signals blocked (they reach it only inside
// its waits), so every wait is cut into slices of at most MaxWaitSliceMs,
// and between them a zero-time WaitReadable lets the signals in that came.
bool SignalArrived() { return WaitReadable(-1, 0) == WaitResult::Signal; }

class Window final : public Host {
 public:
  void Start() override {
    LayStartScreen(StartAttribute);
    // HERO_REALTIME=0 makes pauses virtual, as in the script console (for tests).
    virtual_time_ = Settings().time == TimeChoice::Virtual;
    const char* problem = Open();
    if (problem) {
      TellUser(std::string("cannot open a window: ") + problem);
      std::exit(EXIT_FAILURE);
    }
    started_ms_ = MonotonicMs();
    Draw();
  }

  void Flush() override {
    if (window_) Draw();
  }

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
      if (Wait(NextSliceMs(-1))) return HostKeyBreak;  // Ctrl-Break, or the window closed
      if (SignalArrived()) return HostKeySignal;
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
      if (Wait(left_ms <= 0 ? 0 : NextSliceMs(static_cast<int>(left_ms)))) return PauseEnd::Break;
      if (SignalArrived()) return PauseEnd::Signal;
      if (left_ms <= 0) return PauseEnd::Elapsed;
    }
  }

  void Finish(int /*exit_code*/, bool /*by_signal*/) override {
    if (window_) Draw();
  }

  void Linger(bool by_signal) override {
    if (!window_) return;
    // A signal that ended the program asked for it to go now.
    if (by_signal) closed_ = true;
    // Keys typed ahead and never read do not close it: only a new one.
    count_ = 0;
    ended_ = true;
    while (!closed_ && !key_after_end_) {
      // A signal while the last screen waits ends the wait too.
      if (Wait(NextSliceMs(-1)) || SignalArrived()) break;
    }
    std::lock_guard<std::mutex> lock(SdlInitMutex());
    CloseLocked();
  }

  void Resized() override {
    if (window_) Draw();
  }

  void Suspend() override { StopSelf(SIGTSTP); }

 private:
  // Returns what went wrong, or nullptr once the window is up.
  const char* Open() {
    // SDL would settle for a driver that shows nothing (a console's frame
    // buffer, an off-screen one): without a desktop there is no window.
    if (!Settings().display_named) {
      return "no display (neither DISPLAY nor WAYLAND_DISPLAY is set)";
    }
    sdl_ = LoadSdl();
    if (!sdl_) {
      error_ = std::string("SDL2 (") + SdlLibraryName + ") cannot be loaded";
      return error_.c_str();
    }
    std::lock_guard<std::mutex> lock(SdlInitMutex());
    // Drawn by the CPU: exact pixels, and no GPU driver to wait for at start.
    sdl_->SetHint(SDL_HINT_RENDER_DRIVER, "software");
    sdl_->SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    sdl_->SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    sdl_->SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    // The class the desktop's menu entries name (StartupWMClass), unless the user chose one.
    setenv("SDL_VIDEO_X11_WMCLASS", "hopping-hero", 0);
    setenv("SDL_VIDEO_WAYLAND_WMCLASS", "hopping-hero", 0);
    if (!SdlStartLocked(SDL_INIT_VIDEO)) return Failed();
    window_ = sdl_->CreateWindow(program_invocation_short_name, SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                 VgaWidth, VgaHeight, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window_) return Failed();
    sdl_->SetWindowMinimumSize(window_, VgaWidth / 4, VgaHeight / 4);
    renderer_ = sdl_->CreateRenderer(window_, -1, 0);
    if (!renderer_) return Failed();
    texture_ = sdl_->CreateTexture(renderer_, SDL_PIXELFORMAT_RGB24, SDL_TEXTUREACCESS_STREAMING, VgaWidth, VgaHeight);
    if (!texture_) return Failed();
    sdl_->StartTextInput();
    return nullptr;
  }

  const char* Failed() {
    error_ = sdl_->GetError();
    CloseLocked();
    return error_.c_str();
  }

  // With SdlInitMutex held.
  void CloseLocked() {
    if (texture_) sdl_->DestroyTexture(texture_);
    if (renderer_) sdl_->DestroyRenderer(renderer_);
    if (window_) sdl_->DestroyWindow(window_);
    texture_ = nullptr;
    renderer_ = nullptr;
    window_ = nullptr;
    SdlStopLocked(SDL_INIT_VIDEO);
  }

  // The picture in the blink phase of now. When only the phase changed
  // since the last one, only the cursor's cell and blinking cells are
  // drawn again.
  void Draw() {
    VgaBlink blink = VgaBlinkAt(MonotonicMs() - started_ms_);
    bool same_screen = drawn_once_ && drawn_cursor_column_ == Screen.cursorColumn &&
                       drawn_cursor_row_ == Screen.cursorRow &&
                       std::memcmp(drawn_cells_, Screen.cells, sizeof drawn_cells_) == 0;
    if (!same_screen) {
      RenderVgaScreen(Screen.cells, Screen.cursorColumn, Screen.cursorRow, blink, pixels_);
      std::memcpy(drawn_cells_, Screen.cells, sizeof drawn_cells_);
      drawn_cursor_column_ = Screen.cursorColumn;
      drawn_cursor_row_ = Screen.cursorRow;
      drawn_once_ = true;
    } else {
      for (int row = 1; row <= ScreenRows; ++row) {
        for (int column = 1; column <= ScreenColumns; ++column) {
          bool at_cursor = column == Screen.cursorColumn && row == Screen.cursorRow;
          bool blinks = (Screen.cells[row - 1][column - 1].attribute & 0x80) != 0;
          if ((at_cursor && blink.cursorOn != shown_blink_.cursorOn) ||
              (blinks && blink.textOn != shown_blink_.textOn)) {
            RenderVgaCell(Screen.cells, column, row, Screen.cursorColumn, Screen.cursorRow, blink, pixels_);
          }
        }
      }
    }
    shown_blink_ = blink;
    sdl_->UpdateTexture(texture_, nullptr, pixels_, VgaWidth * VgaPixelBytes);
    int width = VgaWidth, height = VgaHeight;
    sdl_->GetRendererOutputSize(renderer_, &width, &height);
    SDL_Rect place = Placement(width, height);
    sdl_->SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    sdl_->RenderClear(renderer_);
    sdl_->RenderCopy(renderer_, texture_, nullptr, &place);
    sdl_->RenderPresent(renderer_);
  }

  // A whole multiple of the VGA's pixels when the window is one; otherwise
  // the largest 4:3 picture that fits, centred on black.
  static SDL_Rect Placement(int width, int height) {
    int scale = width / VgaWidth;
    if (scale >= 1 && width == scale * VgaWidth && height == scale * VgaHeight) return {0, 0, width, height};
    int w = width, h = width * 3 / 4;
    if (h > height) {
      h = height;
      w = height * 4 / 3;
    }
    return {(width - w) / 2, (height - h) / 2, w, h};
  }

  // How long the next wait may last: up to limit_ms (< 0: no limit), the
  // next blink, and the slice that lets signals in.
  int NextSliceMs(int limit_ms) const {
    int ms = VgaMsToNextBlink(MonotonicMs() - started_ms_);
    if (ms > MaxWaitSliceMs) ms = MaxWaitSliceMs;
    if (limit_ms >= 0 && limit_ms < ms) ms = limit_ms;
    return ms;
  }

  // Waits up to timeout_ms for events and takes every one that came; the
  // picture follows the blink. True when Ctrl-Break was pressed or the
  // window closed.
  bool Wait(int timeout_ms) {
    bool broke = false;
    SDL_Event event;
    bool got = sdl_->WaitEventTimeout(&event, timeout_ms) != 0;
    while (got) {
      broke |= Take(event);
      got = sdl_->PollEvent(&event) != 0;
    }
    VgaBlink now = VgaBlinkAt(MonotonicMs() - started_ms_);
    if (redraw_ || now.cursorOn != shown_blink_.cursorOn || now.textOn != shown_blink_.textOn) Draw();
    redraw_ = false;
    return broke;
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

  const SdlCalls* sdl_ = nullptr;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  std::string error_;
  uint8_t pixels_[VgaWidth * VgaHeight * VgaPixelBytes] = {};
  // What pixels_ shows.
  TextCell drawn_cells_[ScreenRows][ScreenColumns] = {};
  int drawn_cursor_column_ = 0, drawn_cursor_row_ = 0;
  bool drawn_once_ = false;
  int64_t started_ms_ = 0;
  VgaBlink shown_blink_ = {true, true};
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

Host& WindowHost() {
  static Window host;
  return host;
}
