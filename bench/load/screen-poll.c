/* Watches the X screen from outside the engine: polls the root window through MIT-SHM as fast as it can
 * (at most every 4 ms) for the given seconds and prints, whenever it changes, which of the given picture
 * boxes show a picture, as "<CLOCK_MONOTONIC ns> <mask>" (bit i: box i). A box shows a picture when at
 * least a fifth of a 7 x 7 grid of points inside it is dark: the simulator's pictures stand on a dark
 * ground, the empty grid and the waiting page are light. Ends with "frames <n> <seconds>".
 *
 *   screen-poll SECONDS x,y,w,h ...      (DISPLAY names the screen)
 */
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <time.h>

#define MAX_BOXES 32
#define GRID 7

static int64_t now_ns(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (int64_t)t.tv_sec * 1000000000 + t.tv_nsec;
}

static int dark(XImage *image, int x, int y) {
  unsigned long pixel = XGetPixel(image, x, y);
  unsigned r = (pixel >> 16) & 0xff, g = (pixel >> 8) & 0xff, b = pixel & 0xff;
  return (r * 299 + g * 587 + b * 114) / 1000 < 90;
}

int main(int argc, char **argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: screen-poll SECONDS x,y,w,h ...\n");
    return 2;
  }
  double seconds = atof(argv[1]);
  int boxes = argc - 2, box[MAX_BOXES][4];
  if (boxes > MAX_BOXES) boxes = MAX_BOXES;
  for (int i = 0; i < boxes; i++) {
    if (sscanf(argv[i + 2], "%d,%d,%d,%d", &box[i][0], &box[i][1], &box[i][2], &box[i][3]) != 4) return 2;
  }
  Display *display = XOpenDisplay(NULL);
  if (!display || !XShmQueryExtension(display)) {
    fprintf(stderr, "screen-poll: no display with MIT-SHM\n");
    return 1;
  }
  int screen = DefaultScreen(display);
  Window root = RootWindow(display, screen);
  int width = DisplayWidth(display, screen), height = DisplayHeight(display, screen);
  XShmSegmentInfo shm;
  XImage *image = XShmCreateImage(display, DefaultVisual(display, screen), DefaultDepth(display, screen), ZPixmap, NULL,
                                  &shm, width, height);
  shm.shmid = shmget(IPC_PRIVATE, (size_t)image->bytes_per_line * image->height, IPC_CREAT | 0600);
  shm.shmaddr = image->data = shmat(shm.shmid, NULL, 0);
  shm.readOnly = False;
  XShmAttach(display, &shm);
  shmctl(shm.shmid, IPC_RMID, NULL);
  int64_t start = now_ns(), end = start + (int64_t)(seconds * 1e9);
  long frames = 0;
  long last = -1;
  for (int64_t t = start; t < end; t = now_ns()) {
    XShmGetImage(display, root, image, 0, 0, AllPlanes);
    int64_t at = now_ns();
    frames++;
    long mask = 0;
    for (int i = 0; i < boxes; i++) {
      int count = 0;
      for (int gy = 0; gy < GRID; gy++) {
        for (int gx = 0; gx < GRID; gx++) {
          int x = box[i][0] + box[i][2] * (2 * gx + 1) / (2 * GRID);
          int y = box[i][1] + box[i][3] * (2 * gy + 1) / (2 * GRID);
          if (x >= 0 && y >= 0 && x < width && y < height) count += dark(image, x, y);
        }
      }
      if (count * 5 >= GRID * GRID) mask |= 1L << i;
    }
    if (mask != last) {
      printf("%lld %ld\n", (long long)at, mask);
      last = mask;
    }
    int64_t next = t + 4000000;
    while (now_ns() < next) {
      struct timespec pause = {0, 500000};
      nanosleep(&pause, NULL);
    }
  }
  printf("frames %ld %.3f\n", frames, (now_ns() - start) / 1e9);
  XShmDetach(display, &shm);
  shmdt(shm.shmaddr);
  XCloseDisplay(display);
  return 0;
}
