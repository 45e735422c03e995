// The benchmark's clock.
#pragma once

#include <windows.h>

// Seconds from some fixed moment, to the performance counter's precision.
inline double seconds() {
  LARGE_INTEGER frequency, now;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&now);
  return static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
}
