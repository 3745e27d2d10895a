// A scope in which the process can open no more descriptors, for the tests
// of what the program does when it has used them all up.
#pragma once

#include <sys/resource.h>
#include <unistd.h>

// While it lives, the soft limit on descriptors stands at the lowest free
// one, so that every open fails with EMFILE (or spare descriptors above it,
// so that only the opens past those fail); the limit comes back after.
class DescriptorLimit {
 public:
  explicit DescriptorLimit(int spare = 0) {
    if (getrlimit(RLIMIT_NOFILE, &saved_) != 0) return;
    // The lowest free descriptor: none below it is free either.
    const int lowest = dup(0);
    if (lowest < 0) return;
    close(lowest);
    struct rlimit low = saved_;
    low.rlim_cur = rlim_t(lowest + spare);
    set_ = setrlimit(RLIMIT_NOFILE, &low) == 0;
  }
  ~DescriptorLimit() { Lift(); }
  DescriptorLimit(const DescriptorLimit&) = delete;
  DescriptorLimit& operator=(const DescriptorLimit&) = delete;

  // Whether the limit stands.
  bool Set() const { return set_; }
  // Gives the descriptors back before the scope ends.
  void Lift() {
    if (set_) setrlimit(RLIMIT_NOFILE, &saved_);
    set_ = false;
  }

 private:
  struct rlimit saved_ {};
  bool set_ = false;
};
