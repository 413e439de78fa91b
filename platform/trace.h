// Opening and closing the trace file (the rest of the trace is in console.h).
#pragma once
#include <string>

namespace console {
bool OpenTrace(const std::string& path);
void CloseTrace();
}  // namespace console
