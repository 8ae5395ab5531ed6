/* The least of a window manager, for measuring under Xvfb what Wine does
   where a desktop has one: it maps what asks to be mapped, passes configure
   requests through, and keeps WM_STATE as ICCCM 4.1.3.1 asks (Normal when
   mapped, Withdrawn when the client unmaps), which is what Wine waits for
   when it hides a managed window. Not part of the build (see bench/README.md):
     cc -O1 -o build/least_wm bench/least_wm.c -lX11 */
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stdio.h>

static Atom wmState;

/* A window may be gone before its state is set. */
static int ignore(Display *d, XErrorEvent *e) {
    (void)d;
    (void)e;
    return 0;
}

static void setState(Display *d, Window w, long state) {
    long data[2] = {state, None};
    XChangeProperty(d, w, wmState, wmState, 32, PropModeReplace, (unsigned char *)data, 2);
}

int main(void) {
    Display *d = XOpenDisplay(NULL);
    if (!d) return 1;
    Window root = DefaultRootWindow(d);
    XSetErrorHandler(ignore);
    wmState = XInternAtom(d, "WM_STATE", False);
    XSelectInput(d, root, SubstructureRedirectMask | SubstructureNotifyMask);
    XSync(d, False);
    fprintf(stderr, "least_wm: running\n");
    for (;;) {
        XEvent e;
        XNextEvent(d, &e);
        if (e.type == MapRequest) {
            XMapWindow(d, e.xmaprequest.window);
            setState(d, e.xmaprequest.window, NormalState);
        } else if (e.type == ConfigureRequest) {
            XWindowChanges c = {e.xconfigurerequest.x,
                                e.xconfigurerequest.y,
                                e.xconfigurerequest.width,
                                e.xconfigurerequest.height,
                                e.xconfigurerequest.border_width,
                                e.xconfigurerequest.above,
                                e.xconfigurerequest.detail};
            XConfigureWindow(d, e.xconfigurerequest.window, e.xconfigurerequest.value_mask, &c);
        } else if (e.type == UnmapNotify) {
            setState(d, e.xunmap.window, WithdrawnState);
        }
        XFlush(d);
    }
}
