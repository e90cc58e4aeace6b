/*
 * Runs numbered jobs in forked child processes and returns their text answers in job order,
 * whatever order they finish in. InParallel gives each child its own pipe and gathers the output
 * with poll in a single loop. The end of a pipe's data marks the end of an answer, and the child's
 * exit status then decides whether it counts.
 */
#include "app/towerhero-levels/Workers.h"

#include <poll.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <stdexcept>
#include <thread>

namespace ModelTools {

namespace {

void WriteAll(int fd, const std::string& data) {
    // A pipe may take only part of a long answer per call, so each write goes on where the last
    // one ended.
    for (size_t done = 0; done < data.size();) {
        const ssize_t n = write(fd, data.data() + done, data.size() - done);
        if (n <= 0)
            return;
        done += static_cast<size_t>(n);
    }
}

}  // namespace

int Jobs() {
    // A setting that atoi reads as less than 1, such as plain text, falls through to the number of
    // CPUs this process may run on.
    if (const char* env = std::getenv("OMP_NUM_THREADS"))
        if (const int n = std::atoi(env); n >= 1)
            return n;
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        return std::max(1, CPU_COUNT(&set));
    return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

std::vector<std::string> InParallel(int n, int jobs, const std::function<std::string(int)>& job) {
    auto answer = [&](int i) {
        try {
            return job(i);
        } catch (const std::exception& e) {
            return std::string("error: ") + e.what();
        }
    };
    std::vector<std::string> out(static_cast<size_t>(std::max(0, n)));
    // Here the jobs run in the caller's own process, so what they change in memory stays; a
    // child's changes are lost with it.
    if (jobs <= 1 || n <= 1) {
        for (int i = 0; i < n; ++i) out[static_cast<size_t>(i)] = answer(i);
        return out;
    }
    // Nothing buffered may be written twice, by a child too.
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    // One child per job, up to `jobs` at a time, the next started as soon as one is done: the
    // jobs differ a lot in length.
    struct Worker {
        pid_t pid;
        int fd;
        int index;
        std::string data;
    };
    std::vector<Worker> running;
    int next = 0;
    auto start = [&] {
        int fds[2];
        if (pipe(fds) != 0)
            throw std::runtime_error("cannot start a worker: no pipe");
        const pid_t pid = fork();
        if (pid < 0)
            throw std::runtime_error("cannot start a worker process");
        if (pid == 0) {
            close(fds[0]);
            WriteAll(fds[1], answer(next));
            close(fds[1]);
            _exit(0);  // the parent's buffers and static objects are its own
        }
        // The parent must give up its write end before the next fork. While any process holds it
        // open, read cannot report the end of this child's data.
        close(fds[1]);
        running.push_back({pid, fds[0], next++, {}});
    };
    // Kept apart from the text because an empty string is a valid answer.
    std::vector<bool> answered(out.size(), false);
    while (next < n || !running.empty()) {
        while (next < n && static_cast<int>(running.size()) < jobs) start();
        std::vector<pollfd> fds;
        for (auto& w : running) fds.push_back({w.fd, POLLIN, 0});
        if (poll(fds.data(), fds.size(), -1) < 0)
            continue;  // interrupted: look again
        // fds[k] and running[k] belong together. Going backwards, an erase shifts only workers
        // already handled this round.
        for (size_t k = fds.size(); k-- > 0;) {
            if (!(fds[k].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            Worker& w = running[k];
            char buf[4096];
            const ssize_t got = read(w.fd, buf, sizeof buf);
            // One read per round, so a 10,000-byte answer takes at least three. The worker stays
            // listed until the pipe is drained, which keeps data left behind by a child that has
            // already ended.
            if (got > 0) {
                w.data.append(buf, static_cast<size_t>(got));
                continue;
            }
            close(w.fd);
            int status = 0;
            waitpid(w.pid, &status, 0);
            if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
                out[static_cast<size_t>(w.index)] = std::move(w.data);
                answered[static_cast<size_t>(w.index)] = true;
            }
            running.erase(running.begin() + static_cast<long>(k));
        }
    }
    for (size_t i = 0; i < out.size(); ++i)
        if (!answered[i])
            out[i] = "error: its worker stopped before answering";
    return out;
}

}  // namespace ModelTools
