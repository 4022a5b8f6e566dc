#pragma once

#include <csignal>
#include <thread>

#include <pthread.h>

namespace klv::engine {

/// A thread that takes no signals: the process's are for the host, and a broken pipe is a mere error.
template <class Work>
std::jthread start_thread(const char* name, Work work) {
  return std::jthread([name, work = std::move(work)](std::stop_token stop) mutable {
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, nullptr);
    pthread_setname_np(pthread_self(), name);
    work(stop);
  });
}

}  // namespace klv::engine
