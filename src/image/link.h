// The link pass over a finished image: key and touch key elements that lead to
// another mask get two values of that mask's background element, which are only
// known once every mask has its place in the image.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace tarvik {

// Element types and flags the link pass looks at.
inline constexpr std::uint8_t kElementTypeKey = 8;
inline constexpr std::uint8_t kElementTypeTouchKey = 12;
inline constexpr std::uint32_t kKeyFollowUpMaskFlag = 0x20000000;       // bit 29 of a key's flags
inline constexpr std::uint32_t kTouchKeyFollowUpMaskFlag = 0x40000000;  // bit 30 of a touch key's flags

// Element and record offsets of the link pass.
inline constexpr std::size_t kKeyFollowUpMaskIdOffset = 24;       // key: follow-up mask ID
inline constexpr std::size_t kKeyLinkValue1Offset = 40;           // key: first linked value
inline constexpr std::size_t kKeyLinkValue2Offset = 44;           // key: second linked value
inline constexpr std::size_t kTouchKeyFollowUpMaskIdOffset = 36;  // touch key: follow-up mask ID
inline constexpr std::size_t kTouchKeyLinkValue1Offset = 64;      // touch key: first linked value
inline constexpr std::size_t kTouchKeyLinkValue2Offset = 68;      // touch key: second linked value
// In a mask record: the u32 at offsets 52 and 56 of its first (background) element.
inline constexpr std::size_t kMaskLinkValue1Offset = 64;
inline constexpr std::size_t kMaskLinkValue2Offset = 68;

// Patches the follow-up-mask fields; does nothing when the image does not pass
// the reader's validation. The caller stores length and checksum afterwards.
void LinkImage(std::span<std::uint8_t> image);
// The same for the run's own image, whose checksum is not yet computed: the reader
// context is built without the checksum test (the caller computes it once, after).
void LinkUnsummedImage(std::span<std::uint8_t> image);

}  // namespace tarvik
