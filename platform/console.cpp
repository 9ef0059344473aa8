#include "platform/console.hpp"

#include <iostream>

namespace quirva {

std::ostream& standard_output() {
    return std::cout;
}

std::ostream& standard_error() {
    return std::cerr;
}

}  // namespace quirva
