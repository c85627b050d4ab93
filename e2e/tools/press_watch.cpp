// Presses the left mouse button at a point of an X display and reports how long the screen took to
// change in a watched rectangle: the press and the watch on one clock, in one process, so that the
// figure is what the operator sees and not what a page reports about itself.
//
//   press_watch X Y LEFT TOP WIDTH HEIGHT TIMEOUT_MS
//
// Prints "changed MS" when a pixel of the rectangle differs from how it was just before the press, or
// "unchanged MS" after the time-out; exits 2 on bad arguments or when the display cannot be opened.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>

namespace {

struct ImageDeleter {
  void operator()(XImage* image) const { XDestroyImage(image); }
};
using Image = std::unique_ptr<XImage, ImageDeleter>;

struct Rect {
  int left, top;
  unsigned width, height;
};

Image grab(Display* display, Window root, const Rect& rect) {
  return Image(XGetImage(display, root, rect.left, rect.top, rect.width, rect.height, AllPlanes, ZPixmap));
}

bool same(const XImage& a, const XImage& b) {
  for (int y = 0; y < a.height; ++y)
    if (std::memcmp(a.data + y * a.bytes_per_line, b.data + y * b.bytes_per_line,
                    static_cast<size_t>(a.width) * a.bits_per_pixel / 8) != 0)
      return false;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 8) {
    std::fprintf(stderr, "usage: %s X Y LEFT TOP WIDTH HEIGHT TIMEOUT_MS\n", argv[0]);
    return 2;
  }
  int values[7];
  for (int i = 0; i < 7; ++i) {
    char* end = nullptr;
    values[i] = static_cast<int>(std::strtol(argv[i + 1], &end, 10));
    if (*end != '\0' || values[i] < 0) {
      std::fprintf(stderr, "not a number of pixels or milliseconds: %s\n", argv[i + 1]);
      return 2;
    }
  }
  const Rect rect{values[2], values[3], static_cast<unsigned>(values[4]), static_cast<unsigned>(values[5])};
  if (rect.width == 0 || rect.height == 0) {
    std::fprintf(stderr, "the watched rectangle is empty\n");
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "cannot open display %s\n", XDisplayName(nullptr));
    return 2;
  }
  const Window root = DefaultRootWindow(display);
  XTestFakeMotionEvent(display, -1, values[0], values[1], CurrentTime);
  XSync(display, False);
  const Image before = grab(display, root, rect);
  if (!before) {
    std::fprintf(stderr, "the rectangle is not on the screen\n");
    return 2;
  }
  const auto pressed = std::chrono::steady_clock::now();
  XTestFakeButtonEvent(display, 1, True, CurrentTime);
  XTestFakeButtonEvent(display, 1, False, CurrentTime);
  XFlush(display);
  const auto deadline = pressed + std::chrono::milliseconds(values[6]);
  for (;;) {
    const Image now = grab(display, root, rect);
    const auto at = std::chrono::steady_clock::now();
    const double ms = std::chrono::duration<double, std::milli>(at - pressed).count();
    if (now && !same(*before, *now)) {
      std::printf("changed %.1f\n", ms);
      break;
    }
    if (at > deadline) {
      std::printf("unchanged %.1f\n", ms);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  XCloseDisplay(display);
  return 0;
}
