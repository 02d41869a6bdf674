#pragma once
// Ending or restarting this process.
#include "core/result.h"

namespace veltrane {

class ProcessControl {
 public:
  virtual ~ProcessControl() = default;
  [[noreturn]] virtual void exit(int code) = 0;
  // Starts the executable again with the same arguments, then ends this process.
  virtual Status restart() = 0;
};

}  // namespace veltrane
