// The command tail and its parameters.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// The host hands the arguments over already split; they are joined with
// single spaces into one command tail, as DOS would have it.
std::string CommandTail(int argc, char** argv);

// Parameters are the maximal runs of bytes above 32; quotation marks are
// ordinary characters.
std::vector<std::string> SplitParameters(std::string_view tail);
