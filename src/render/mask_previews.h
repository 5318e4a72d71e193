// The mask pictures of an image as files: one PNG per mask and language, drawn
// by the mask renderer, and an HTML index that shows them all with their keys
// as a clickable map (tarvik-dump --render).
#pragma once

#include "image/dump.h"
#include "render/mask_renderer.h"

#include <QImage>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace tarvik {

// Told after each mask: the masks done and the masks in all.
using PreviewProgress = std::function<void(std::size_t done, std::size_t total)>;

// Writes DIR/mask_<ID>_<language>.png for every mask and language and DIR/index.html;
// `maskName` gives a mask's name by resource ID (may be empty); TrueType font files are looked for in
// `fontFolders`; `options` choose what is drawn (the visibility level). Each mask's picture is written and let
// go before the next is drawn. False with the reason in `error`.
bool RenderMaskPreviews(const ImageInspection& inspection, std::span<const std::uint8_t> image,
                        const std::filesystem::path& folder, const std::vector<std::filesystem::path>& fontFolders,
                        const std::function<std::string(std::uint32_t)>& maskName, std::string* error,
                        const PreviewProgress& progress = {}, const RenderOptions& options = {});

// The file name of a mask's picture in a language: "mask_4000013_1031.png".
std::string MaskPictureName(std::uint32_t maskId, std::uint16_t language);

// The picture as an RGB PNG file; false with the reason in `error`.
bool WriteMaskPicture(const std::filesystem::path& file, const QImage& picture, std::string* error);

}  // namespace tarvik
