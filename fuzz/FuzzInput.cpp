/*
 * Keeps one memfd for the whole process and overwrites its content on each call.
 */
#include "FuzzInput.h"

#include <sys/mman.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

int FuzzInputFd(const uint8_t* data, std::size_t size) {
  static const int fd = memfd_create("fuzz-input", 0);
  // Emptying the file first drops the tail of a longer earlier input.
  if (fd < 0 || ftruncate(fd, 0) != 0 ||
      (size > 0 && pwrite(fd, data, size, 0) != static_cast<ssize_t>(size))) {
    std::perror("fuzz input file");
    std::abort();
  }
  return fd;
}
