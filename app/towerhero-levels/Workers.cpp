#include "app/towerhero-levels/Workers.h"

#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace ModelTools {

namespace {

void WriteAll(int fd, const std::string& data) {
    for (size_t done = 0; done < data.size();) {
        const ssize_t n = write(fd, data.data() + done, data.size() - done);
        if (n <= 0)
            return;
        done += static_cast<size_t>(n);
    }
}

}  // namespace

int Jobs() {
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
    if (jobs <= 1 || n <= 1) {
        for (int i = 0; i < n; ++i) out[static_cast<size_t>(i)] = answer(i);
        return out;
    }
    // Nothing buffered may be written twice, by a child too.
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    struct Worker {
        pid_t pid;
        int fd;
    };
    std::vector<Worker> workers;
    const int count = std::min(jobs, n);
    for (int w = 0; w < count; ++w) {
        int fds[2];
        if (pipe(fds) != 0)
            throw std::runtime_error("cannot start a worker: no pipe");
        const pid_t pid = fork();
        if (pid < 0)
            throw std::runtime_error("cannot start a worker process");
        if (pid == 0) {
            close(fds[0]);
            std::string answers;
            for (int i = w; i < n; i += count) {
                const std::string r = answer(i);
                answers += std::to_string(i) + "\n" + std::to_string(r.size()) + "\n" + r;
            }
            WriteAll(fds[1], answers);
            close(fds[1]);
            _exit(0);  // the parent's buffers and static objects are its own
        }
        close(fds[1]);
        workers.push_back({pid, fds[0]});
    }
    std::vector<bool> answered(out.size(), false);
    for (auto& w : workers) {
        std::string data;
        char buf[4096];
        for (ssize_t got; (got = read(w.fd, buf, sizeof buf)) > 0;)
            data.append(buf, static_cast<size_t>(got));
        close(w.fd);
        int status = 0;
        waitpid(w.pid, &status, 0);
        std::istringstream in(data);
        for (std::string index, size; std::getline(in, index) && std::getline(in, size);) {
            std::string r(std::stoul(size), '\0');
            in.read(r.data(), static_cast<std::streamsize>(r.size()));
            const size_t i = std::stoul(index);
            if (i < out.size() && in)
                out[i] = std::move(r), answered[i] = true;
        }
    }
    for (size_t i = 0; i < out.size(); ++i)
        if (!answered[i])
            out[i] = "error: its worker stopped before answering";
    return out;
}

}  // namespace ModelTools
