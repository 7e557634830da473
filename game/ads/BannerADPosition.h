#pragma once

namespace QuillonNS {

// Passed to the plug-in as its integer value.
enum class BannerADPosition : int {
    bottomCenter = 1,
    topCenter = 2,
};

} // namespace QuillonNS
