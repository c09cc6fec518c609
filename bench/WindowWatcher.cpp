// Starts programs in turn and times their main window from outside, through
// the X server: when it becomes viewable, when its first complete frame has
// been drawn, and how long the process takes to exit after a close request.
//
//   veltrane_window_watcher [options] -- LABEL [VAR=VALUE...] COMMAND [ARG...] [-- LABEL ...]
//
// Options: --runs N (measured runs per program, default 20), --warmup N
// (unreported runs per program first, default 1), --quiet-ms N (time without
// drawing that counts as settled, default 250), --timeout-ms N (per run,
// default 20000), --pause-ms N (between runs, default 150), --out FILE.
//
// The programs alternate run by run, in the order A B B A A B ..., so slow
// drift of the machine falls on both alike. One line per run goes out as
// tab-separated values with a header.
//
// Definitions, in milliseconds from the moment just before the process is
// spawned:
//   map     the window that carries the process's _NET_WM_PID is viewable
//           (it and its window manager frame are mapped);
//   frame   first complete frame: the program's own image requests onto its
//           window since map (PutImage, ShmPutImage, CopyArea, seen through
//           the RECORD extension) cover the whole window, and the X server
//           has drawn them (the first DAMAGE report stamped at or after the
//           covering request);
//   settled the last drawing request of the program before --quiet-ms
//           without any.
// Damage alone cannot tell the program's drawing from the server copying
// the window's old contents when the window manager moves it, hence RECORD.
// close is from sending WM_DELETE_WINDOW (after settling) to the process's
// exit; send_events_after_close counts the events the program sent in that
// time (SendEvent: a window asking the window manager to activate it, say).
// Peak memory: VmHWM and VmRSS from /proc just before the close request, and
// ru_maxrss of the whole life from wait4.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>
#include <X11/extensions/record.h>
#include <X11/extensions/shmproto.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include "ProcStatus.h"

#include <fstream>
#include <set>
#include <string>
#include <vector>

extern char** environ;

namespace
{

double nowMs()
{
    timespec ts{};
    clock_gettime (CLOCK_MONOTONIC, &ts);
    return (double) ts.tv_sec * 1000.0 + (double) ts.tv_nsec / 1.0e6;
}

int ignoreXErrors (Display*, XErrorEvent*)
{
    // Windows of other clients come and go under us; a stale id is expected.
    return 0;
}

template <typename T>
T readField (const unsigned char* data, size_t offset)
{
    T value;
    std::memcpy (&value, data + offset, sizeof (T));
    return value;
}

struct Program
{
    std::string label;
    std::vector<std::string> environment; // VAR=VALUE overrides
    std::vector<std::string> command;
};

struct Options
{
    int runs = 20;
    int warmup = 1;
    double quietMs = 250.0;
    double timeoutMs = 20000.0;
    double pauseMs = 150.0;
    std::string outPath;
    std::string beforeClose;
    std::vector<Program> programs;
};

struct Result
{
    double mapMs = -1.0, frameMs = -1.0, settledMs = -1.0, closeMs = -1.0;
    long hwmKiB = -1, rssKiB = -1, maxRssKiB = -1;
    long anonKiB = -1, fileKiB = -1, shmemKiB = -1;
    long drawRequests = 0;
    long long drawnPixels = 0;
    long sendEventsAfterClose = 0;
    int width = 0, height = 0;
    std::string status = "ok";
};

long readStatusKiB (pid_t pid, const char* name)
{
    return veltrane::bench::readStatusKiB (std::to_string (pid), name);
}

class Watcher final
{
public:
    Watcher (Display* controlDisplay, Display* recordDisplay)
        : display (controlDisplay)
        , dataDisplay (recordDisplay)
        , root (DefaultRootWindow (controlDisplay))
    {
        wmPid = XInternAtom (display, "_NET_WM_PID", False);
        wmProtocols = XInternAtom (display, "WM_PROTOCOLS", False);
        wmDeleteWindow = XInternAtom (display, "WM_DELETE_WINDOW", False);

        int errorBase = 0, eventBase = 0, major = 0, minor = 0;

        if (!XDamageQueryExtension (display, &damageEventBase, &errorBase))
            fail ("the X server has no DAMAGE extension");

        XDamageQueryVersion (display, &major, &minor);

        if (!XRecordQueryVersion (display, &major, &minor))
            fail ("the X server has no RECORD extension");

        if (!XQueryExtension (display, "MIT-SHM", &shmOpcode, &eventBase, &errorBase))
            shmOpcode = -1;

        clientIdMask = XRecordIdBaseMask (display);

        // Image drawing requests of every client; the program's are picked out
        // by their resource id base.
        auto* range = XRecordAllocRange();
        range->core_requests.first = X_CopyArea;
        range->core_requests.last = X_PutImage;

        if (shmOpcode >= 0)
        {
            range->ext_requests.ext_major.first = range->ext_requests.ext_major.last =
                (unsigned char) shmOpcode;
            range->ext_requests.ext_minor.first = range->ext_requests.ext_minor.last = X_ShmPutImage;
        }

        // And the events clients send, to the window manager among others.
        auto* sent = XRecordAllocRange();
        sent->core_requests.first = sent->core_requests.last = X_SendEvent;

        XRecordClientSpec clients = XRecordAllClients;
        XRecordRange* ranges[] = {range, sent};
        recordContext = XRecordCreateContext (display, XRecordFromClientTime, &clients, 1, ranges, 2);
        XFree (range);
        XFree (sent);

        if (recordContext == 0)
            fail ("cannot create a RECORD context");

        // New top-level windows, and the window manager's frames being mapped.
        XSelectInput (display, root, SubstructureNotifyMask);
        XSync (display, False);

        if (!XRecordEnableContextAsync (dataDisplay, recordContext, &Watcher::recorded,
                                        reinterpret_cast<XPointer> (this)))
            fail ("cannot enable the RECORD context");
    }

    ~Watcher()
    {
        XRecordDisableContext (display, recordContext);
        XRecordFreeContext (display, recordContext);
        XSync (display, False);
    }

    Result run (const Program& program, double quietMs, double timeoutMs, const std::string& beforeClose)
    {
        Result result;
        resetRun();

        // Keep the pointer off the window, so no hover redraw joins the frame.
        XWarpPointer (display, None, root, 0, 0, 0, 0, 0, 0);

        const auto childEnvironment = makeEnvironment (program.environment);
        std::vector<char*> argv, envp;

        for (auto& a : program.command)
            argv.push_back (const_cast<char*> (a.c_str()));

        argv.push_back (nullptr);

        for (auto& e : childEnvironment)
            envp.push_back (const_cast<char*> (e.c_str()));

        envp.push_back (nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);
        posix_spawn_file_actions_addopen (&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);

        XSync (display, False);
        drain();

        startedAt = nowMs();
        const auto spawned = posix_spawnp (&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy (&actions);

        if (spawned != 0)
        {
            result.status = "spawn-failed";
            return result;
        }

        pidFd = (int) syscall (SYS_pidfd_open, pid, 0);

        const auto deadline = startedAt + timeoutMs;
        bool exitedEarly = false;

        // Until the first frame, then until drawing has been quiet for a while.
        for (;;)
        {
            drain();
            const auto now = nowMs();
            double until = deadline;

            if (frameAt < 0.0 && coveredAtLocal >= 0.0)
                until = std::min (until, coveredAtLocal + completionGraceMs);

            if (frameAt >= 0.0)
                until = std::min (deadline, lastDrawAt + quietMs);

            if (now >= until)
            {
                // The covering request was seen, but no damage report after it.
                if (frameAt < 0.0 && coveredAtLocal >= 0.0 && now < deadline)
                {
                    frameAt = coveredAtLocal;
                    continue;
                }

                break;
            }

            if (waitForInput (until - now))
            {
                exitedEarly = true;
                break;
            }
        }

        result.width = windowWidth;
        result.height = windowHeight;
        result.drawRequests = drawRequests;
        result.drawnPixels = drawnPixels;

        if (mapAt >= 0.0)
            result.mapMs = mapAt - startedAt;

        if (frameAt >= 0.0)
        {
            result.frameMs = frameAt - startedAt;
            result.settledMs = std::max (frameAt, lastDrawAt) - startedAt;
        }

        if (exitedEarly)
            result.status = "exited-early";
        else if (frameAt < 0.0)
            result.status = client == 0 ? "no-window" : "no-frame";

        if (!exitedEarly)
        {
            result.hwmKiB = readStatusKiB (pid, "VmHWM");
            result.rssKiB = readStatusKiB (pid, "VmRSS");
            result.anonKiB = readStatusKiB (pid, "RssAnon");
            result.fileKiB = readStatusKiB (pid, "RssFile");
            result.shmemKiB = readStatusKiB (pid, "RssShmem");
        }

        double closeSentAt = -1.0;

        if (!exitedEarly && client != 0 && !beforeClose.empty())
            startBeforeClose (beforeClose);

        if (!exitedEarly && client != 0)
        {
            closingClientBase = client & clientIdMask;
            sendCloseRequest();
            closeSentAt = nowMs();
        }
        else if (!exitedEarly)
        {
            ::kill (pid, SIGKILL);
        }

        // Wait for the exit, still draining both connections so nothing backs up.
        const auto exitDeadline = nowMs() + timeoutMs;

        while (!exitedEarly)
        {
            drain();
            const auto now = nowMs();

            if (now >= exitDeadline)
            {
                ::kill (pid, SIGKILL);
                result.status = "close-timeout";
                break;
            }

            if (waitForInput (exitDeadline - now))
                break;
        }

        const auto exitedAt = nowMs();
        int status = 0;

        // The program closed its connection with a round trip: what it did is all reported now.
        XSync (display, False);
        drain();
        result.sendEventsAfterClose = sendEventsAfterClose;
        closingClientBase = 0;
        rusage usage{};

        while (wait4 (pid, &status, 0, &usage) < 0 && errno == EINTR)
        {
        }

        ::close (pidFd);
        pidFd = -1;

        if (closeSentAt >= 0.0 && result.status == "ok")
            result.closeMs = exitedAt - closeSentAt;

        result.maxRssKiB = usage.ru_maxrss;

        if (result.status == "ok" && !(WIFEXITED (status) && WEXITSTATUS (status) == 0))
            result.status = "exit-status-" + std::to_string (WIFEXITED (status) ? WEXITSTATUS (status)
                                                                                : 128 + WTERMSIG (status));

        return result;
    }

    void pause (double ms)
    {
        const auto until = nowMs() + ms;

        for (;;)
        {
            drain();
            const auto now = nowMs();

            if (now >= until)
                return;

            waitForInput (until - now);
        }
    }

    Watcher (const Watcher&) = delete;
    Watcher& operator= (const Watcher&) = delete;

private:
    // How long a covering request may wait for its damage report.
    static constexpr double completionGraceMs = 50.0;

    struct DamageReport
    {
        Time serverTime;
        double arrivedAt;
    };

    Display* display;
    Display* dataDisplay;
    Window root;
    Atom wmPid = None, wmProtocols = None, wmDeleteWindow = None;
    int damageEventBase = 0, shmOpcode = -1;
    XID clientIdMask = 0;
    XRecordContext recordContext = 0;
    const bool debug = std::getenv ("VELTRANE_WATCHER_DEBUG") != nullptr;

    pid_t pid = 0;
    int pidFd = -1;
    double startedAt = 0.0, mapAt = -1.0, frameAt = -1.0, lastDrawAt = -1.0;
    double coveredAtLocal = -1.0;
    Time coveredAtServer = 0;
    Window client = 0;
    std::set<Window> watched;
    std::vector<Damage> damages;
    std::vector<DamageReport> damageReports;
    Region drawn = nullptr;
    int windowWidth = 0, windowHeight = 0;
    long drawRequests = 0;
    long sendEventsAfterClose = 0;
    XID closingClientBase = 0;
    long long drawnPixels = 0;

    void startBeforeClose (std::string command)
    {
        for (size_t at; (at = command.find ("{pid}")) != std::string::npos;)
            command.replace (at, 5, std::to_string (pid));

        const auto full = "(" + command + ") &";

        if (std::system (full.c_str()) != 0)
            std::fprintf (stderr, "veltrane_window_watcher: could not start: %s\n", command.c_str());

        pause (500.0);
    }

    [[noreturn]] static void fail (const char* message)
    {
        std::fprintf (stderr, "veltrane_window_watcher: %s\n", message);
        std::exit (2);
    }

    void resetRun()
    {
        // The server frees damage objects with their windows; the rest go here.
        for (auto d : damages)
            XDamageDestroy (display, d);

        damages.clear();
        watched.clear();
        damageReports.clear();

        if (drawn != nullptr)
            XDestroyRegion (drawn);

        drawn = XCreateRegion();
        client = 0;
        mapAt = frameAt = lastDrawAt = coveredAtLocal = -1.0;
        coveredAtServer = 0;
        windowWidth = windowHeight = 0;
        drawRequests = 0;
        drawnPixels = 0;
        sendEventsAfterClose = 0;
        closingClientBase = 0;
    }

    static std::vector<std::string> makeEnvironment (const std::vector<std::string>& overrides)
    {
        std::vector<std::string> result;

        for (auto** e = environ; *e != nullptr; ++e)
        {
            const std::string entry (*e);
            const auto name = entry.substr (0, entry.find ('=') + 1);
            bool replaced = false;

            for (auto& o : overrides)
                replaced = replaced || o.compare (0, name.size(), name) == 0;

            if (!replaced)
                result.push_back (entry);
        }

        for (auto& o : overrides)
            result.push_back (o);

        return result;
    }

    /** Waits for input on either connection or the child's exit; true when it has exited. */
    bool waitForInput (double ms)
    {
        pollfd fds[3] = {{ConnectionNumber (display), POLLIN, 0},
                         {ConnectionNumber (dataDisplay), POLLIN, 0},
                         {pidFd, POLLIN, 0}};
        ::poll (fds, pidFd >= 0 ? 3 : 2, (int) ms + 1);
        return pidFd >= 0 && (fds[2].revents & POLLIN) != 0;
    }

    void drain()
    {
        for (;;)
        {
            XRecordProcessReplies (dataDisplay);
            bool any = false;

            while (XPending (display) > 0)
            {
                XEvent event;
                XNextEvent (display, &event);
                handle (event);
                any = true;
            }

            if (!any)
                return;
        }
    }

    bool belongsToChild (Window w)
    {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, remaining = 0;
        unsigned char* data = nullptr;
        bool matches = false;

        if (XGetWindowProperty (display, w, wmPid, 0, 1, False, XA_CARDINAL, &type, &format, &count,
                                &remaining, &data) == Success &&
            data != nullptr)
        {
            matches = format == 32 && count == 1 && (pid_t) * reinterpret_cast<unsigned long*> (data) == pid;
        }

        if (data != nullptr)
            XFree (data);

        return matches;
    }

    void identify (Window w)
    {
        if (client == 0 && watched.count (w) != 0 && belongsToChild (w))
        {
            client = w;
            damages.push_back (XDamageCreate (display, w, XDamageReportRawRectangles));
            checkViewable();
        }
    }

    void checkViewable()
    {
        if (client == 0 || mapAt >= 0.0)
            return;

        XWindowAttributes attributes{};

        if (XGetWindowAttributes (display, client, &attributes) != 0 && attributes.map_state == IsViewable)
        {
            mapAt = nowMs();
            windowWidth = attributes.width;
            windowHeight = attributes.height;
        }
    }

    void completeFrameIfDrawn()
    {
        if (frameAt >= 0.0 || coveredAtLocal < 0.0)
            return;

        for (auto& d : damageReports)
        {
            if (d.serverTime >= coveredAtServer)
            {
                frameAt = d.arrivedAt;
                return;
            }
        }
    }

    static void recorded (XPointer closure, XRecordInterceptData* data)
    {
        reinterpret_cast<Watcher*> (closure)->handleRecorded (*data);
        XRecordFreeData (data);
    }

    void handleRecorded (const XRecordInterceptData& data)
    {
        if (debug)
            std::fprintf (stderr, "%10.3f recorded category %d base 0x%lx opcode %d\n", nowMs() - startedAt,
                          data.category, data.id_base, data.data_len > 0 ? data.data[0] : -1);

        if (data.category == XRecordFromClient && closingClientBase != 0 &&
            data.id_base == closingClientBase && data.data_len > 0 && data.data[0] == X_SendEvent)
        {
            ++sendEventsAfterClose;
            return;
        }

        if (data.category != XRecordFromClient || client == 0 || mapAt < 0.0 ||
            data.id_base != (client & clientIdMask) || data.data_len < 7)
            return;

        const auto* request = data.data;
        const auto opcode = request[0];
        uint32_t drawable = 0;
        int x = 0, y = 0, w = 0, h = 0;

        if (opcode == X_PutImage)
        {
            drawable = readField<uint32_t> (request, 4);
            w = readField<uint16_t> (request, 12);
            h = readField<uint16_t> (request, 14);
            x = readField<int16_t> (request, 16);
            y = readField<int16_t> (request, 18);
        }
        else if (opcode == X_CopyArea)
        {
            drawable = readField<uint32_t> (request, 8);
            x = readField<int16_t> (request, 20);
            y = readField<int16_t> (request, 22);
            w = readField<uint16_t> (request, 24);
            h = readField<uint16_t> (request, 26);
        }
        else if ((int) opcode == shmOpcode && request[1] == X_ShmPutImage)
        {
            drawable = readField<uint32_t> (request, 4);
            w = readField<uint16_t> (request, 20);
            h = readField<uint16_t> (request, 22);
            x = readField<int16_t> (request, 24);
            y = readField<int16_t> (request, 26);
        }
        else
        {
            return;
        }

        if (drawable != client || w <= 0 || h <= 0)
            return;

        const auto t = nowMs();

        if (debug)
            std::fprintf (stderr, "%10.3f draw %d,%d %dx%d\n", t - startedAt, x, y, w, h);

        XRectangle r{(short) x, (short) y, (unsigned short) w, (unsigned short) h};
        XUnionRectWithRegion (&r, drawn, drawn);
        ++drawRequests;
        drawnPixels += (long long) w * h;
        lastDrawAt = t;

        if (coveredAtLocal < 0.0 &&
            XRectInRegion (drawn, 0, 0, (unsigned) windowWidth, (unsigned) windowHeight) == RectangleIn)
        {
            coveredAtLocal = t;
            coveredAtServer = data.server_time;
            completeFrameIfDrawn();
        }
    }

    void handle (XEvent& event)
    {
        if (debug)
            std::fprintf (stderr, "%10.3f event %d window 0x%lx\n", nowMs() - startedAt, event.type,
                          event.xany.window);

        if (event.type == damageEventBase + XDamageNotify)
        {
            const auto& d = *reinterpret_cast<XDamageNotifyEvent*> (&event);

            if (d.drawable == client && client != 0 && mapAt >= 0.0)
            {
                damageReports.push_back ({d.timestamp, nowMs()});
                completeFrameIfDrawn();
            }

            return;
        }

        switch (event.type)
        {
        case CreateNotify:
        {
            const auto& c = event.xcreatewindow;

            if (c.parent != root || c.override_redirect || watched.count (c.window) != 0)
                return;

            // Follow every new top-level window until the child's is known.
            XSelectInput (display, c.window, StructureNotifyMask | PropertyChangeMask);
            watched.insert (c.window);
            identify (c.window);
            return;
        }
        case PropertyNotify:
            if (event.xproperty.atom == wmPid)
                identify (event.xproperty.window);
            return;
        case MapNotify:
            identify (event.xmap.window);
            checkViewable();
            return;
        case DestroyNotify:
            // The framework replaces its first window when it switches to the
            // native title bar; the replacement is identified afresh.
            if (event.xdestroywindow.window == client)
            {
                client = 0;
                mapAt = -1.0;
            }

            watched.erase (event.xdestroywindow.window);
            return;
        case ConfigureNotify:
            if (event.xconfigure.window == client && frameAt < 0.0)
            {
                windowWidth = event.xconfigure.width;
                windowHeight = event.xconfigure.height;
            }
            return;
        default:
            return;
        }
    }

    void sendCloseRequest()
    {
        // What a window manager sends when the user clicks the close button.
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = client;
        event.xclient.message_type = wmProtocols;
        event.xclient.format = 32;
        event.xclient.data.l[0] = (long) wmDeleteWindow;
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent (display, client, False, NoEventMask, &event);
        XFlush (display);
    }
};

[[noreturn]] void usage()
{
    std::fprintf (
        stderr,
        "usage: veltrane_window_watcher [--runs N] [--warmup N] [--quiet-ms N] [--timeout-ms N]\n"
        "           [--pause-ms N] [--out FILE] [--before-close CMD] -- LABEL [VAR=VALUE...] COMMAND [ARG...]"
        " [-- LABEL ...]\n");
    std::exit (2);
}

Options parse (int argc, char** argv)
{
    Options options;
    int i = 1;

    for (; i < argc && std::strcmp (argv[i], "--") != 0; ++i)
    {
        const std::string name = argv[i];

        if (i + 1 >= argc)
            usage();

        const char* value = argv[++i];

        if (name == "--runs")
            options.runs = std::atoi (value);
        else if (name == "--warmup")
            options.warmup = std::atoi (value);
        else if (name == "--quiet-ms")
            options.quietMs = std::atof (value);
        else if (name == "--timeout-ms")
            options.timeoutMs = std::atof (value);
        else if (name == "--pause-ms")
            options.pauseMs = std::atof (value);
        else if (name == "--out")
            options.outPath = value;
        else if (name == "--before-close")
            options.beforeClose = value;
        else
            usage();
    }

    while (i < argc && std::strcmp (argv[i], "--") == 0)
    {
        ++i;
        Program program;

        if (i >= argc)
            usage();

        program.label = argv[i++];

        for (; i < argc && std::strcmp (argv[i], "--") != 0; ++i)
        {
            const std::string token = argv[i];

            if (program.command.empty() && token.find ('=') != std::string::npos)
                program.environment.push_back (token);
            else
                program.command.push_back (token);
        }

        if (program.command.empty())
            usage();

        options.programs.push_back (program);
    }

    if (options.programs.empty() || options.runs < 1 || options.warmup < 0)
        usage();

    return options;
}

} // namespace

int main (int argc, char** argv)
{
    const auto options = parse (argc, argv);

    // One connection for control and events, one for the recorded requests.
    auto* display = XOpenDisplay (nullptr);
    auto* dataDisplay = XOpenDisplay (nullptr);

    if (display == nullptr || dataDisplay == nullptr)
    {
        std::fprintf (stderr, "veltrane_window_watcher: cannot open the X display\n");
        return 2;
    }

    XSetErrorHandler (ignoreXErrors);

    FILE* out = stdout;

    if (!options.outPath.empty() && (out = std::fopen (options.outPath.c_str(), "w")) == nullptr)
    {
        std::fprintf (stderr, "veltrane_window_watcher: cannot write %s\n", options.outPath.c_str());
        return 2;
    }

    std::fprintf (out,
                  "label\trun\twarmup\tmap_ms\tframe_ms\tsettled_ms\tclose_ms\thwm_kib\trss_kib\tmaxrss_kib"
                  "\trss_anon_kib\trss_file_kib\trss_shmem_kib\tdraw_requests\tdrawn_pixels\tsend_events_"
                  "after_close\twidth\theight"
                  "\tstatus\n");

    int failures = 0;

    {
        Watcher watcher (display, dataDisplay);
        const auto rounds = options.warmup + options.runs;

        for (int round = 0; round < rounds; ++round)
        {
            for (size_t k = 0; k < options.programs.size(); ++k)
            {
                // A B, then B A, and so on.
                const auto index = (round % 2 == 0) ? k : options.programs.size() - 1 - k;
                const auto& program = options.programs[index];
                const auto r = watcher.run (program, options.quietMs, options.timeoutMs, options.beforeClose);
                const bool isWarmup = round < options.warmup;

                std::fprintf (out,
                              "%s\t%d\t%d\t%.3f\t%.3f\t%.3f\t%.3f\t%ld\t%ld\t%ld\t%ld\t%ld\t%ld\t%ld\t%lld\t%"
                              "ld\t%d\t%d\t%s\n",
                              program.label.c_str(), isWarmup ? round : round - options.warmup,
                              isWarmup ? 1 : 0, r.mapMs, r.frameMs, r.settledMs, r.closeMs, r.hwmKiB,
                              r.rssKiB, r.maxRssKiB, r.anonKiB, r.fileKiB, r.shmemKiB, r.drawRequests,
                              r.drawnPixels, r.sendEventsAfterClose, r.width, r.height, r.status.c_str());
                std::fflush (out);

                if (r.status != "ok")
                {
                    ++failures;
                    std::fprintf (stderr, "veltrane_window_watcher: %s run %d: %s\n", program.label.c_str(),
                                  round, r.status.c_str());
                }

                watcher.pause (options.pauseMs);
            }
        }
    }

    if (out != stdout)
        std::fclose (out);

    XCloseDisplay (dataDisplay);
    XCloseDisplay (display);
    return failures == 0 ? 0 : 1;
}
