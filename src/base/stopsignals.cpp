#include "base/stopsignals.h"

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace qm {

namespace {

std::atomic<bool> g_stop{false};
volatile std::sig_atomic_t g_signal = 0;
int g_pipe[2] = {-1, -1};

void onSignal(int number)
{
    if (g_signal != 0) {
        // A second one: the program ends now, by that signal.
        ::signal(number, SIG_DFL);
        ::raise(number);
        return;
    }
    g_signal = number;
    g_stop.store(true);
    if (g_pipe[1] >= 0) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t written = ::write(g_pipe[1], &byte, 1);
    }
}

} // namespace

void InstallStopSignals()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        g_pipe[0] = g_pipe[1] = -1;
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int number : {SIGINT, SIGTERM, SIGHUP}) {
        // A signal ignored from the start (nohup, a job started in the background) stays ignored.
        struct sigaction before {};
        if (::sigaction(number, nullptr, &before) == 0 && before.sa_handler == SIG_IGN)
            continue;
        ::sigaction(number, &action, nullptr);
    }
}

const std::atomic<bool>& StopRequested()
{
    return g_stop;
}

int StopSignal()
{
    return g_signal;
}

int StopExitStatus()
{
    return g_signal == 0 ? 0 : 128 + g_signal;
}

int StopSignalDescriptor()
{
    return g_pipe[0];
}

} // namespace qm
