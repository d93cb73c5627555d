#pragma once
// The separators and signs a culture uses in number texts.
#include <string>

namespace Template::Scripts::Utils {

struct NumberCulture {
    std::string name;
    std::string currencySymbol;
    std::string groupSeparator;
    std::string decimalSeparator;
    std::string negativeSign;

    // American English: "$", "," between groups of three, "." before decimals.
    static NumberCulture EnUs() { return {"en-US", "$", ",", ".", "-"}; }
};

}  // namespace Template::Scripts::Utils
