// The mark on the PNG files the tool writes (frames, contact sheets): a text chunk naming
// the tool, right after the header, so that a folder read again leaves them out rather
// than showing an earlier run's output as a picture. Plain bytes: no Windows header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace molvane::render {

// The keyword and text of the mark's tEXt chunk.
constexpr char kPngMarkKeyword[] = "Software";
constexpr char kPngMarkText[] = "molvane-render";

// The PNG with the mark inserted after its header chunk; false, bytes unchanged, when
// they do not begin as a PNG does.
bool MarkPng(std::vector<std::uint8_t>* bytes);

// Whether the first bytes of a file are a PNG that carries the mark.
bool IsMarkedPng(const std::uint8_t* head, std::size_t size);

// Bytes enough to find the mark: the signature, the header chunk and the mark's chunk.
constexpr std::size_t kPngMarkHeadBytes = 8 + 25 + 12 + sizeof kPngMarkKeyword + sizeof kPngMarkText;

}  // namespace molvane::render
