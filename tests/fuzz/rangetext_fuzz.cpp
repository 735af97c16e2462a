// Feeds arbitrary text to the range box tidy and check: no crash, no hang on any pasted text.
#include "taskdef/rangetext.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::string tidied = qm::TidyRangeText(input);
    const auto rowError = qm::CheckRangeText(qm::RangeBox::Row, tidied);
    const auto columnError = qm::CheckRangeText(qm::RangeBox::Column, tidied);
    if (rowError.has_value() != columnError.has_value())
        std::abort();
    qm::CheckRangeText(qm::RangeBox::Row, input);
    return 0;
}
