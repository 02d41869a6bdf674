#pragma once
// The content security policy sent with every page the shell serves.
#include <string>

#include "config/deployment.h"

namespace veltrane {

std::string build_security_policy(const Deployment& deployment);

}  // namespace veltrane
