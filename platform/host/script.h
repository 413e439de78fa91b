// Controller scripts of the headless back-end: each line "FRAME BUTTON..." holds those
// buttons from vertical blank FRAME on, until the next line.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace console::script {

struct Line {
    uint64_t frame = 0;
    uint32_t buttons = 0;  // PSP_CTRL_* bits; PSP_CTRL_HOME: leave, confirmed
};

// Parses a script; on a fault returns false with "FILE:LINE: what is wrong" in error.
bool Parse(const std::string& path, const std::string& text, std::vector<Line>* lines, std::string* error);
// Reads and parses a script file.
bool Load(const std::string& path, std::vector<Line>* lines, std::string* error);
// The button names, in the order of their bits.
const char* ButtonName(uint32_t bit);

}  // namespace console::script
