#pragma once
// The text logged for an error caught by a dispatcher. There is no stack
// trace in C++, so the error's kind and description stand in for it.
#include <exception>
#include <string>

namespace Template::Scripts {
std::string ErrorText(std::exception_ptr error);
}
