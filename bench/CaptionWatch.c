/* Times a walk of the real window by X events alone: waits for the window
 * titled Form1, clicks Load through the XTEST extension, then counts the
 * PropertyNotify events of the window's _NET_WM_NAME until the caption is the
 * last entry's name. Prints the seconds from the click to that event.
 *
 *   palette-bench-caption-watch ENTRIES LAST_NAME
 *
 * The viewer changes its caption once for each entry, so the ENTRIES-th
 * change is the last one; only from there on is the caption itself read,
 * which keeps this side of the connection from slowing the walk. */
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

static double Now(void)
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec + now.tv_nsec * 1e-9;
}

/* The caption as _NET_WM_NAME holds it, UTF-8, else as WM_NAME does. */
static int HasName(Display* display, Window window, const char* name)
{
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* title = NULL;
    const Atom netWmName = XInternAtom(display, "_NET_WM_NAME", False);
    int same = 0;
    if (XGetWindowProperty(display, window, netWmName, 0, 4096, False, AnyPropertyType, &type, &format, &count, &after,
                           &title) == Success &&
        title != NULL && type != None) {
        same = strcmp((const char*)title, name) == 0;
        XFree(title);
        return same;
    }
    if (title != NULL)
        XFree(title);
    char* plain = NULL;
    if (!XFetchName(display, window, &plain) || plain == NULL)
        return 0;
    same = strcmp(plain, name) == 0;
    XFree(plain);
    return same;
}

/* The top-level window of that name: children of the root, searched once. */
static Window FindTopLevel(Display* display, const char* name)
{
    Window root, parent, *children = NULL, found = None;
    unsigned int count = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
        return None;
    for (unsigned int k = 0; k < count && found == None; ++k)
        if (HasName(display, children[k], name))
            found = children[k];
    if (children != NULL)
        XFree(children);
    return found;
}

int main(int argc, char** argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: %s ENTRIES LAST_NAME\n", argv[0]);
        return 2;
    }
    const long entries = strtol(argv[1], NULL, 10);
    const char* lastName = argv[2];
    Display* display = XOpenDisplay(NULL);
    if (display == NULL) {
        fprintf(stderr, "caption-watch: cannot open the display\n");
        return 1;
    }
    int eventBase, errorBase, major, minor;
    if (!XTestQueryExtension(display, &eventBase, &errorBase, &major, &minor)) {
        fprintf(stderr, "caption-watch: the display has no XTEST\n");
        return 1;
    }
    /* A walk that stops with a message never reaches its last caption. */
    alarm(120);

    /* Start-up of the viewer, not the walk: looked for every 10 ms. */
    Window window = None;
    for (int tries = 0; tries < 2000 && window == None; ++tries) {
        window = FindTopLevel(display, "Form1");
        if (window == None)
            usleep(10000);
    }
    if (window == None) {
        fprintf(stderr, "caption-watch: no window titled Form1\n");
        return 1;
    }
    XSelectInput(display, window, PropertyChangeMask | ExposureMask);
    /* Mapped and painted once before the click, so the click lands on Load. */
    XWindowAttributes attributes;
    for (int tries = 0; tries < 2000; ++tries) {
        XGetWindowAttributes(display, window, &attributes);
        if (attributes.map_state == IsViewable)
            break;
        usleep(10000);
    }
    usleep(300000);
    int x, y;
    Window child;
    /* The Load button sits at 8,8 with a size of 57 by 33 in the client area. */
    XTranslateCoordinates(display, window, DefaultRootWindow(display), 30, 24, &x, &y, &child);
    XTestFakeMotionEvent(display, DefaultScreen(display), x, y, CurrentTime);
    XSync(display, False);
    usleep(100000);

    /* Qt sends _NET_WM_NAME at once and WM_NAME with its next round trip. */
    const Atom wmName = XInternAtom(display, "_NET_WM_NAME", False);
    long seen = 0;
    const double start = Now();
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XFlush(display);
    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type != PropertyNotify || event.xproperty.window != window || event.xproperty.atom != wmName)
            continue;
        if (++seen >= entries && HasName(display, window, lastName))
            break;
    }
    printf("%.6f\n", Now() - start);
    XCloseDisplay(display);
    return 0;
}
