/* xmap.c -- starts a program and reports when its first window is mapped on
 * the X display, when it ended, and its peak resident memory.
 *
 *     xmap [-t SECONDS] [-a 'SHELL COMMAND'] -- PROGRAM [ARGUMENT ...]
 *
 * The root window is watched with SubstructureNotifyMask before the program
 * is started, so no map can be missed. The first MapNotify of a window whose
 * _NET_WM_PID is the started process's counts; when none carries that pid,
 * the first map after the start is reported instead (pid_match=0).
 * -a runs a shell command as soon as the first window is mapped (a driver
 * that clicks through the program's pages); its output passes through.
 * Peak memory is the kernel's own high-water mark of the process, read two
 * ways: ru_maxrss from wait4 (recorded as the process ends, so no short peak
 * between samples escapes it) and VmHWM from /proc, sampled every 2 ms while
 * the process lives. The kernel keeps resident-page counts per CPU and folds
 * them in lazily, so either reading alone can come out low (ru_maxrss was
 * seen up to about 1 MiB below VmHWM); peak_kb is the larger of the two.
 * One line on standard output:
 *
 *     map_ms=123.4 pid_match=1 exit_ms=456.7 maxrss_kb=20480 hwm_kb=20400 peak_kb=20480 rc=0
 *
 * map_ms is -1 when no window was mapped. Times count from just before
 * fork(), on CLOCK_MONOTONIC. Exit code: the program's, or 124 on time-out.
 */
#define _GNU_SOURCE
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static double NowMs(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

static int IgnoreXError(Display* display, XErrorEvent* error) {
    (void)display;
    (void)error;
    return 0; /* a window may be gone before its property is read */
}

static long WindowPid(Display* display, Window window, Atom pidAtom) {
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = NULL;
    long pid = -1;
    if (XGetWindowProperty(display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after,
                           &data) == Success &&
        data) {
        if (type == XA_CARDINAL && format == 32 && count == 1) pid = (long)*(unsigned long*)data;
        XFree(data);
    }
    return pid;
}

static long ReadHwmKb(pid_t pid) {
    char path[64], line[256];
    long kb = -1;
    snprintf(path, sizeof path, "/proc/%d/status", (int)pid);
    FILE* f = fopen(path, "r");
    if (!f) return -1;
    while (fgets(line, sizeof line, f))
        if (strncmp(line, "VmHWM:", 6) == 0) kb = strtol(line + 6, NULL, 10);
    fclose(f);
    return kb;
}

int main(int argc, char** argv) {
    double timeoutS = 120;
    const char* after = NULL;
    int opt;
    while ((opt = getopt(argc, argv, "t:a:")) != -1) {
        if (opt == 't') timeoutS = atof(optarg);
        else if (opt == 'a') after = optarg;
        else return 2;
    }
    if (optind >= argc) {
        fprintf(stderr, "usage: xmap [-t SECONDS] [-a 'COMMAND'] -- PROGRAM [ARGUMENT ...]\n");
        return 2;
    }
    Display* display = XOpenDisplay(NULL);
    if (!display) {
        fprintf(stderr, "xmap: cannot open display\n");
        return 2;
    }
    XSetErrorHandler(IgnoreXError);
    Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    XSync(display, False);

    double start = NowMs();
    pid_t child = fork();
    if (child < 0) return 2;
    if (child == 0) {
        close(ConnectionNumber(display));
        execvp(argv[optind], argv + optind);
        _exit(127);
    }

    double mapMs = -1, anyMapMs = -1, exitMs = -1;
    long hwmKb = -1;
    int childStatus = 0, childDone = 0, afterDone = 1, afterStatus = 0;
    pid_t afterPid = -1;
    struct rusage usage;
    memset(&usage, 0, sizeof usage);
    struct pollfd pfd = {ConnectionNumber(display), POLLIN, 0};

    while (!childDone || !afterDone) {
        if (NowMs() - start > timeoutS * 1000) {
            if (!childDone) kill(child, SIGKILL);
            if (!afterDone) kill(afterPid, SIGKILL);
            fprintf(stderr, "xmap: time-out after %.0f s\n", timeoutS);
            waitpid(child, NULL, 0);
            if (!afterDone) waitpid(afterPid, NULL, 0);
            printf("map_ms=%.1f pid_match=%d exit_ms=-1 maxrss_kb=-1 hwm_kb=%ld rc=124\n",
                   mapMs >= 0 ? mapMs : anyMapMs, mapMs >= 0, hwmKb);
            return 124;
        }
        poll(&pfd, 1, 2);
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type != MapNotify || mapMs >= 0) continue;
            double t = NowMs() - start;
            if (WindowPid(display, event.xmap.window, pidAtom) == child) mapMs = t;
            else if (anyMapMs < 0) anyMapMs = t;
            if (after && afterPid < 0 && (mapMs >= 0 || anyMapMs >= 0)) {
                afterPid = fork();
                if (afterPid == 0) {
                    close(ConnectionNumber(display));
                    execl("/bin/sh", "sh", "-c", after, (char*)NULL);
                    _exit(127);
                }
                afterDone = afterPid < 0;
            }
        }
        if (!childDone) {
            long kb = ReadHwmKb(child);
            if (kb > hwmKb) hwmKb = kb;
            if (wait4(child, &childStatus, WNOHANG, &usage) == child) {
                childDone = 1;
                exitMs = NowMs() - start;
            }
        }
        if (!afterDone && waitpid(afterPid, &afterStatus, WNOHANG) == afterPid) afterDone = 1;
    }
    int matched = mapMs >= 0;
    if (!matched) mapMs = anyMapMs;
    int rc = WIFEXITED(childStatus) ? WEXITSTATUS(childStatus) : 128 + WTERMSIG(childStatus);
    if (rc == 0 && afterPid > 0 && !(WIFEXITED(afterStatus) && WEXITSTATUS(afterStatus) == 0)) rc = 3;
    long peakKb = usage.ru_maxrss > hwmKb ? usage.ru_maxrss : hwmKb;
    printf("map_ms=%.1f pid_match=%d exit_ms=%.1f maxrss_kb=%ld hwm_kb=%ld peak_kb=%ld rc=%d\n", mapMs, matched,
           exitMs, usage.ru_maxrss, hwmKb, peakKb, rc);
    XCloseDisplay(display);
    return rc;
}
