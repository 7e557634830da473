// Drives the game's window from outside for bench/quit_time.sh, as the
// desktop would: waits for it, clicks in it, closes it the way a window
// manager does (WM_DELETE_WINDOW), and stands in for a feedback service that
// takes a request and never answers.
//
//   zavrel_window_probe wait TITLE SECONDS   the window is mapped (exit 0), or not in time (1)
//   zavrel_window_probe click TITLE X Y      a left click at window point X Y
//   zavrel_window_probe size TITLE           prints the window's width and height
//   zavrel_window_probe close TITLE          asks the window to close
//   zavrel_window_probe listen PORT          accepts connections, reads, never answers
//                                            ("request" on stdout for each)
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

bool TitleIs(Display* display, Window window, const std::string& title) {
    char* name = nullptr;
    bool same = XFetchName(display, window, &name) && name && title == name;
    if (name) XFree(name);
    return same;
}

bool Mapped(Display* display, Window window) {
    XWindowAttributes attributes{};
    return XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable;
}

// Depth first: a window manager puts the game's window inside its frame.
Window Find(Display* display, Window under, const std::string& title) {
    if (TitleIs(display, under, title) && Mapped(display, under)) return under;
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, under, &root, &parent, &children, &count)) return 0;
    Window found = 0;
    for (unsigned i = 0; i < count && !found; ++i) found = Find(display, children[i], title);
    if (children) XFree(children);
    return found;
}

// Windows come and go while the tree is walked; an error about one that just
// went is no reason to stop.
int IgnoreErrors(Display*, XErrorEvent*) { return 0; }

Display* Open() {
    Display* display = XOpenDisplay(nullptr);
    if (!display) std::fprintf(stderr, "zavrel_window_probe: no display\n");
    else XSetErrorHandler(IgnoreErrors);
    return display;
}

int Size(const std::string& title) {
    Display* display = Open();
    if (!display) return 2;
    Window window = Find(display, DefaultRootWindow(display), title);
    XWindowAttributes attributes{};
    int result = 1;
    if (window && XGetWindowAttributes(display, window, &attributes)) {
        std::printf("%d %d\n", attributes.width, attributes.height);
        result = 0;
    }
    XCloseDisplay(display);
    return result;
}

int Wait(const std::string& title, double seconds) {
    Display* display = Open();
    if (!display) return 2;
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    int result = 1;
    while (std::chrono::steady_clock::now() < until) {
        if (Find(display, DefaultRootWindow(display), title)) {
            result = 0;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    XCloseDisplay(display);
    return result;
}

int Click(const std::string& title, int x, int y) {
    Display* display = Open();
    if (!display) return 2;
    Window window = Find(display, DefaultRootWindow(display), title);
    if (!window) {
        XCloseDisplay(display);
        return 1;
    }
    // The pointer gets there first: the game reads a button's place from the
    // last motion.
    XEvent motion{};
    motion.xmotion.type = MotionNotify;
    motion.xmotion.display = display;
    motion.xmotion.window = window;
    motion.xmotion.root = DefaultRootWindow(display);
    motion.xmotion.x = x;
    motion.xmotion.y = y;
    motion.xmotion.same_screen = True;
    XSendEvent(display, window, True, PointerMotionMask, &motion);
    XFlush(display);
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    for (int type : {ButtonPress, ButtonRelease}) {
        XEvent e{};
        e.xbutton.type = type;
        e.xbutton.display = display;
        e.xbutton.window = window;
        e.xbutton.root = DefaultRootWindow(display);
        e.xbutton.x = x;
        e.xbutton.y = y;
        e.xbutton.button = Button1;
        e.xbutton.same_screen = True;
        e.xbutton.state = type == ButtonRelease ? Button1Mask : 0;
        XSendEvent(display, window, True, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask, &e);
        XFlush(display);
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
    }
    XCloseDisplay(display);
    return 0;
}

int Close(const std::string& title) {
    Display* display = Open();
    if (!display) return 2;
    Window window = Find(display, DefaultRootWindow(display), title);
    if (!window) {
        XCloseDisplay(display);
        return 1;
    }
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = window;
    e.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &e);
    XFlush(display);
    XCloseDisplay(display);
    return 0;
}

int Listen(int port) {
    int server = ::socket(AF_INET, SOCK_STREAM, 0);
    int yes = 1;
    ::setsockopt(server, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(server, 16) != 0) {
        std::perror("zavrel_window_probe: listen");
        return 1;
    }
    std::printf("listening\n");
    std::fflush(stdout);
    std::vector<int> held; // open, read, unanswered
    for (;;) {
        int client = ::accept(server, nullptr, nullptr);
        if (client < 0) continue;
        char buffer[4096];
        (void)!::read(client, buffer, sizeof buffer);
        held.push_back(client);
        std::printf("request\n");
        std::fflush(stdout);
    }
}

} // namespace

int main(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "wait" && argc == 4) return Wait(argv[2], std::atof(argv[3]));
    if (command == "click" && argc == 5) return Click(argv[2], std::atoi(argv[3]), std::atoi(argv[4]));
    if (command == "size" && argc == 3) return Size(argv[2]);
    if (command == "close" && argc == 3) return Close(argv[2]);
    if (command == "listen" && argc == 3) return Listen(std::atoi(argv[2]));
    std::fprintf(
        stderr,
        "usage: zavrel_window_probe wait TITLE SECONDS | click TITLE X Y | size TITLE | close TITLE | listen PORT\n");
    return 2;
}
