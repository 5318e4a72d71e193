// The mask pictures as files; see mask_previews.h.
#include "render/mask_previews.h"

#include "graphics/png_writer.h"
#include "platform/fs.h"
#include "platform/text.h"
#include "render/mask_renderer.h"

#include <fmt/format.h>

namespace tarvik {

// The index uses the same string as the image's src, so the name keeps to letters, digits, "_" and
// ".", which need no escaping in HTML or in a path.
std::string MaskPictureName(std::uint32_t maskId, std::uint16_t language) {
    return fmt::format("mask_{}_{}.png", maskId, language);
}

bool WriteMaskPicture(const std::filesystem::path& file, const QImage& picture, std::string* error) {
    PngPicture png;
    png.nWidth = static_cast<std::uint32_t>(picture.width());
    png.nHeight = static_cast<std::uint32_t>(picture.height());
    png.nBitDepth = 8;
    png.eColour = PngPicture::Colour::Rgb;
    // Rows are packed with no padding, three bytes a pixel: a picture 320 wide has a stride of 960
    // bytes, and 240 such rows reserve 230400 bytes. The loop below must append exactly that many.
    png.nStride = std::size_t{png.nWidth} * 3;
    png.abRows.reserve(png.nStride * png.nHeight);
    // The conversion fixes the layout to one 32-bit value per pixel, whatever format the caller
    // passes. The cast of the scan line to QRgb depends on it.
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
    for (int row = 0; row < rgb.height(); ++row) {
        const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(row));
        for (int col = 0; col < rgb.width(); ++col) {
            png.abRows.insert(png.abRows.end(),
                              {static_cast<std::uint8_t>(qRed(line[col])), static_cast<std::uint8_t>(qGreen(line[col])),
                               static_cast<std::uint8_t>(qBlue(line[col]))});
        }
    }
    return WritePng(file, png, error);
}

namespace {

// The keys of a mask in a language as the index shows them: an area of the picture's map for each touch key
// with a follow-up mask, a link beneath the picture for each key without a place.
std::string KeyLinks(const MaskRenderer& renderer, std::uint32_t id, std::uint16_t language) {
    std::string areas, links;
    for (const MaskElement& e : renderer.Elements(id)) {
        // MaskRenderer::Elements sets a follow-up mask only when the image holds that mask, so the
        // link target is a figure that RenderMaskPreviews writes for the same language.
        if (e.nFollowUpMask == 0)
            continue;
        const std::string target = fmt::format("#mask_{}_{}", e.nFollowUpMask, language);
        if (!e.box.isEmpty()) {
            // QRect::right() and bottom() name the last pixel inside the box, so one is added to
            // get the outer edge: a box at x 10 with width 50 has right() 59 and is written as 60.
            areas +=
                fmt::format("<area shape=\"rect\" coords=\"{},{},{},{}\" href=\"{}\" alt=\"to mask {}\">\n",
                            e.box.left(), e.box.top(), e.box.right() + 1, e.box.bottom() + 1, target, e.nFollowUpMask);
        } else {
            links += fmt::format(" <a href=\"{}\">key {}: mask {}</a>", target, e.nKeyCode, e.nFollowUpMask);
        }
    }
    // The map is written even without areas, because the figure's usemap attribute names it in any
    // case.
    std::string out = fmt::format("<map name=\"map_{}_{}\">\n{}</map>\n", id, language, areas);
    if (!links.empty())
        out += "<p class=\"keys\">" + links + "</p>\n";
    return out;
}

}  // namespace

bool RenderMaskPreviews(const ImageInspection& inspection, std::span<const std::uint8_t> image,
                        const std::filesystem::path& folder, const std::vector<std::filesystem::path>& fontFolders,
                        const std::function<std::string(std::uint32_t)>& maskName, std::string* error,
                        const PreviewProgress& progress, const RenderOptions& options) {
    if (!FileSystem::instance().createDirectories(folder)) {
        if (error)
            *error = fmt::format("cannot create '{}'", folder.string());
        return false;
    }
    // The renderer keeps views into `image` rather than copies of its bitmaps and raster fonts, so
    // those bytes must stay in place until the last picture is drawn.
    const MaskRenderer renderer(inspection, image, fontFolders);
    std::string html =
        "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>Masks</title>\n"
        "<style>body{font-family:sans-serif} figure{display:inline-block;margin:8px;vertical-align:top}"
        " img{border:1px solid #888}</style></head><body>\n";
    html += fmt::format("<h1>Masks</h1>\n<p>Display {} x {}, {} bits per pixel</p>\n", renderer.DisplayWidth(),
                        renderer.DisplayHeight(), renderer.ColourDepth());
    const std::vector<std::uint32_t> ids = renderer.MaskIds();
    for (std::size_t done = 0; done < ids.size(); ++done) {
        const std::uint32_t id = ids[done];
        const std::string name = maskName ? maskName(id) : std::string();
        html += fmt::format("<section id=\"mask_{}\">\n<h2>", id);
        // Names are free text and go through htmlEscaped. Mask 7 becomes "Pumps (ID 7)" with the
        // name "Pumps", or "Mask 7" when the name is empty or no function was passed.
        html += htmlEscaped(name.empty() ? fmt::format("Mask {}", id) : fmt::format("{} (ID {})", name, id));
        html += "</h2>\n";
        for (const std::uint16_t language : renderer.Languages()) {
            const std::string file = MaskPictureName(id, language);
            std::string reason;
            if (!WriteMaskPicture(folder / file, renderer.Render(id, language, options), &reason)) {
                if (error)
                    *error = fmt::format("cannot write '{}': {}", (folder / file).string(), reason);
                // Pictures already written stay in the folder when a later one fails, and the
                // index is not written in that run.
                return false;
            }
            // The image is shown at the display size, one CSS pixel per display pixel, so the
            // element boxes can serve as map coordinates without scaling. The figure's id is the
            // target of KeyLinks, and usemap must match the map name built there.
            html += fmt::format(
                "<figure id=\"mask_{}_{}\"><img src=\"{}\" width=\"{}\" height=\"{}\" usemap=\"#map_{}_{}\" "
                "alt=\"mask {} language {}\"><figcaption>language {}</figcaption>\n",
                id, language, file, renderer.DisplayWidth(), renderer.DisplayHeight(), id, language, id, language,
                language);
            html += KeyLinks(renderer, id, language);
            html += "</figure>\n";
        }
        html += "</section>\n";
        if (progress)
            progress(done + 1, ids.size());
    }
    html += "</body></html>\n";
    std::string reason;
    // The index comes last, when all the pictures it refers to are on disk.
    if (!FileSystem::instance().replaceFile(folder / "index.html", html, &reason)) {
        if (error)
            *error = fmt::format("cannot write '{}': {}", (folder / "index.html").string(), reason);
        return false;
    }
    return true;
}

}  // namespace tarvik
